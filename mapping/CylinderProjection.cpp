// Projection set-up of the cylinder: radius, eye distance, source scales, the per-distance
// coefficients of the ray and cylinder intersection, and the column table of an untilted cylinder.
#include "mapping/CylinderSupport.h"

#include "base/Host.h"
#include "effects/shared/EffectAllocation.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"

#include <algorithm>
#include <cmath>

using namespace cylinder;

namespace {

// Signed start of the distances to the axis column: 0 with the axis on the image, otherwise minus
// the distance to the nearest column. With last = 99, c = -5 gives -5 and c = 105 gives -6.
int32_t AxisDistanceOrigin(int32_t c, int32_t last)
{
    if (c < 0)
        return c;
    if (c > last)
        return last - c;
    return 0;
}

}  // namespace

void CylinderSupport::PrepareProjection()
{
    const float n = float(wrapExtent);
    const float s = size;
    const float a = wrapAmount;
    const float t = perspective;

    float r = n * s * (1.0f / 3.14159265f);
    // The first factor is 1 up to rounding, so this divides by the wrap: half the wrap doubles the
    // radius.
    r = ((1.0f - a) + a) * r / a;
    radius = r;
    radius256 = SaturatingTrunc(256.0f * r);

    float sourceRadius = r / s;
    if (tileMode == 0)
        sourceRadius = (1.0f - 0.5f * a) * sourceRadius;
    const float k = (1.0f - a) * 0.9672f + a;
    const float tp = std::exp(0.9f * t) * 0.03125f;
    float d = (std::exp(1.25f * tp) + 0.25f) * r;
    // Dividing by the size brings the eye closer as the cylinder grows. At perspective 0 the
    // bracket above is about 1.29, so an untilted cylinder of a larger size has the eye inside its
    // surface.
    d = d / s;
    eyeDistance = d;
    eyeDistanceSquared = d * d;

    const float cosSq = cosTilt * cosTilt;
    if (std::fabs(d * d * cosSq - r * r) < 0.01f) {
        d = r * r / cosSq + 0.01f;
        eyeDistance = d;
    }
    // The stored scale is 16 times the bracketed product, so 100 becomes 1600; AngleToSourceU
    // divides by 4096 to match.
    uScale = SaturatingTrunc(256.0f * (sourceRadius * cropRatio / k)) >> 4;
    partialWrap = a < 1.0f;

    eyeDistanceSquared = d * d;
    radiusSquared = r * r;
    sinTiltSq = sinTilt * sinTilt;
    sinCosTilt = sinTilt * cosTilt;
    eyeCosSq = d * d * cosSq;
    eyeExcess = d * d * cosSq - r * r;

    const int32_t last = columns - 1;
    const int32_t c = centreColumn;
    const int32_t c0 = AxisDistanceOrigin(c, last);
    coeffOrigin = c0;
    // Enough entries to reach the farther image edge: 100 columns with c = 30 need distances 0 to
    // 69. The cap serves an axis off the image, where one entry per column is enough.
    const int32_t count = int32_t(std::min<int64_t>(columns, std::max<int64_t>(int64_t(columns) - c, int64_t(c) + 1)));
    for (int32_t i = 0; i < count; ++i) {
        const float dist = float(int64_t(c0) - i);
        if (dist == 0.0f) {
            // Only tiltCoeff is set at distance zero. BuildColumnTable stops short of this index
            // and fills the axis column separately.
            tiltCoeff[i] = 12345679.0f;
            continue;
        }
        tiltCoeff[i] = sinTiltSq / (dist * dist);
        quadCoeff[i] = eyeCosSq / (dist * dist);
        linearCoeff[i] = -2.0f * eyeCosSq / dist;
    }

    if (tilt == 0.0f) {
        columnTable = NewEffectArray<CylinderColumn>(columns);
        if (!columnTable) {
            GetHost()->ShowOutOfMemoryAlert();
            ok = false;
            return;
        }
        // BuildColumnTable may return early or leave columns outside the silhouette untouched, so
        // they start at zero.
        for (int32_t i = 0; i < columns; ++i)
            columnTable[i] = CylinderColumn{0, 0.0f, 0, 0.0f, 0, 0};
        BuildColumnTable();
    }
}

int32_t CylinderSupport::ArcSinOfX(int32_t x256) const
{
    if (x256 >= radius256)
        return kHalfPi;
    if (x256 <= -radius256)
        return -kHalfPi;
    // FixedDivide's quotient: with |x| below the radius every product it forms fits 32 bits, so
    // the same truncating division is done without 64-bit arithmetic.
    const int32_t b = radius256;
    int32_t q;
    // The limits above also catch a zero radius, so b is positive here. Larger radii take a
    // smaller scale, and rounding their divisor up keeps the quotient below 65536, so that table[n
    // + 1] stays at index 512 or lower.
    if (b < 16384)
        q = (x256 * 65536) / b;
    else if (b < 65536)
        q = (x256 * 16384) / ((b + 3) >> 2);
    else if (b < 262144)
        q = (x256 * 4096) / ((b + 15) >> 4);
    else
        q = FixedDivide(x256, b);
    // q is a 16.16 ratio between -1 and 1, with 256 table steps to each unit: x at half the radius
    // gives q 32768 and entry 384. For a negative q the shift floors and the mask agrees with it,
    // so interpolation still runs forwards.
    const int32_t n = (q + 65536) >> 8;
    const int32_t f = q & 255;
    const int32_t* table = gArcSinRadians.items;
    return table[n] + (((table[n + 1] - table[n]) * f) >> 8);
}

// Each band's quotient is (x * scale) / divisor with the divisor below 2^14 and the quotient below
// 2^16 in size. The product by the rounded reciprocal is then within 2^-30 of the true quotient, and
// a quotient that is not whole lies at least 2^-14 from a whole number; so nudging the product by
// 2^-16 away from zero and truncating gives the truncated quotient, whole ones included.
CylinderSupport::ArcSinDivisor CylinderSupport::MakeArcSinDivisor() const
{
    ArcSinDivisor d;
    const int32_t b = radius256;
    d.radius256 = b;
    if (b <= 0 || b >= 262144)
        return d;
    int32_t divisor;
    if (b < 16384) {
        d.scale = 65536;
        divisor = b;
    } else if (b < 65536) {
        d.scale = 16384;
        divisor = (b + 3) >> 2;
    } else {
        d.scale = 4096;
        divisor = (b + 15) >> 4;
    }
    d.inverse = 1.0 / double(divisor);
    return d;
}

// Gives the plain overload's angle by a stored reciprocal. The divisor must be made from the
// current radius256: a zero scale falls back to the plain overload, which reads that member.
int32_t CylinderSupport::ArcSinOfX(int32_t x256, const ArcSinDivisor& divisor) const
{
    const int32_t b = divisor.radius256;
    if (x256 >= b)
        return kHalfPi;
    if (x256 <= -b)
        return -kHalfPi;
    if (divisor.scale == 0)
        return ArcSinOfX(x256);
    const double p = double(x256 * divisor.scale) * divisor.inverse;
    const int32_t q = int32_t(p + (p < 0.0 ? -1.0 / 65536.0 : 1.0 / 65536.0));
    const int32_t n = (q + 65536) >> 8;
    const int32_t f = q & 255;
    const int32_t* table = gArcSinRadians.items;
    return table[n] + (((table[n + 1] - table[n]) * f) >> 8);
}

// Intersects the ray of each column left of the axis with the circle and mirrors the result to
// column 2c - j. It reads the coefficient tables, so PrepareProjection fills those first.
void CylinderSupport::BuildColumnTable()
{
    const int32_t last = columns - 1;
    const int32_t c = centreColumn;
    const int32_t c0 = AxisDistanceOrigin(c, last);
    const float d = eyeDistance;

    int32_t first = 0, lastCovered = last;
    float lo = 0, hi = 0;
    if (eyeExcess > 0.0f) {
        const float h = std::sqrt(radiusSquared * d * d / eyeExcess);
        lo = float(c) - h;
        hi = float(c) + h;
        first = SaturatingTrunc(lo);
        if (float(first) > lo)
            --first;
        if (lo - float(first) > 0.99f)
            ++first;
        if (hi <= 0.0f) {
            lastCovered = -1;
        } else {
            lastCovered = SaturatingTrunc(hi);
            if (float(lastCovered) < hi)
                ++lastCovered;
        }
        edgeInside = (first >= 0 && first < last) || lastCovered <= last;
        cylinderVisible = first <= last && lastCovered >= 0;
    } else {
        cylinderVisible = insideView;
        first = 0;
        lastCovered = last;
        edgeInside = false;
    }
    if (!cylinderVisible)
        return;
    visibleFirstColumn = std::max(first, 0);
    visibleLastColumn = std::min(lastCovered, last);

    // Starts from the side that reaches farther from the axis. With columns 0 to 99 visible and c
    // = 30, j0 is -39, whose mirror is column 99, and i falls from 69 to 1.
    const int32_t j0 = std::min(visibleFirstColumn, 2 * c - visibleLastColumn);
    const int32_t e = c0 == 0 ? c - 1 : c + c0;
    int32_t i = (c0 == 0 ? c : c + c0) - j0;
    if (edgeInside) {
        leftEdge256 = SaturatingTrunc(256.0f * (lo - float(c)));
        rightEdge256 = SaturatingTrunc(256.0f * (hi - float(c)));
    } else {
        leftEdge256 = -9999999;
        rightEdge256 = 9999999;
    }
    for (int32_t j = j0; j <= e; ++j, --i) {
        float x, z;
        // The tangent falls inside this pixel and the ray through its left border may miss, so x
        // is the double root and z is taken at lo. With lo 10.3 and j 10 the coverage is 179.
        if (j == j0 && edgeInside) {
            edgeCoverage = uint8_t(std::min(255, SaturatingTrunc(256.0f * (float(j + 1) - lo))));
            leftEdgeOffset = lo - float(c);
            x = -linearCoeff[i] / (2.0f * (1.0f + quadCoeff[i]));
            z = (1.0f - x / (lo - float(c))) * d;
        } else {
            const float dist = float(j - c);
            const float b2 = 1.0f + quadCoeff[i];
            const float b = linearCoeff[i];
            // b is positive left of the axis, so adding the root gives the x nearer zero, on the
            // wall closer to the eye. The inner face takes the other root, the far wall.
            const float disc = b * b - 4.0f * b2 * eyeExcess;
            if (disc < 0.0f)
                x = -b / (2.0f * b2);
            else
                x = insideView ? (-b - std::sqrt(disc)) / (2.0f * b2) : (-b + std::sqrt(disc)) / (2.0f * b2);
            z = (1.0f - x / dist) * d;
        }
        const int32_t x256 = SaturatingTrunc(256.0f * x);
        const int32_t depth256 = SaturatingTrunc(256.0f * z);
        const int32_t angle = ArcSinOfX(x256);
        if (j >= 0 && j <= last)
            columnTable[j] = {x256, x, depth256, z, angle, AngleToSourceU(angle, depth256)};
        const int32_t m = 2 * c - j;
        if (m <= last && m >= 0)
            columnTable[m] = {-x256, -x, depth256, z, -angle, AngleToSourceU(-angle, depth256)};
    }
    // Dividing by a distance of zero is impossible, so the axis column is set directly: its ray
    // meets the near wall at radius and the far wall at -radius.
    if (c >= 0 && c <= last) {
        const float z = insideView ? -radius : radius;
        const int32_t z256 = SaturatingTrunc(256.0f * z);
        columnTable[c] = {0, 0.0f, z256, z, 0, AngleToSourceU(0, z256)};
    }
}

int32_t CylinderSupport::AngleToSourceU(int32_t angle, int32_t depth256) const
{
    int32_t a = angle;
    // The arc sine reaches only a quarter turn either way; a point on the far half lies at pi
    // minus that angle.
    if (insideView && depth256 < 0)
        a = kPi - angle;
    const auto scale = [this](int32_t v) -> int32_t {
        if (uScale < 0 || uScale >= 32768)
            return SaturatingTrunc(double(v) * (double(uScale) / 4096.0));
        // Computes v * uScale / 4096 without the low four bits of v. The unsigned product carries
        // a negative v without signed overflow.
        return int32_t(uint32_t(uScale) * uint32_t(v >> 4)) >> 8;
    };
    if (tiled) {
        a += angleOffset;
        if (partialWrap)
            a = WrapAngle(a, kPi, -kPi, kTwoPi);
        const int32_t v = scale(a);
        if (uTilePeriod <= 0)
            return uTileOrigin;
        if (tileMode == 2) {
            // Every second tile runs backwards: with a period of 100, w = 130 reads 69, while 99
            // and 100 both read 99. A negative sum leaves a negative remainder, hence the added
            // double period.
            const int64_t twice = 2 * int64_t(uTilePeriod);
            int64_t w = (int64_t(uTileOffset) + v) % twice;
            if (w < 0)
                w += twice;
            if (w >= uTilePeriod)
                w = twice - w - 1;
            return uTileOrigin + int32_t(w);
        }
        int64_t w = (int64_t(uTileOffset) + v) % uTilePeriod;
        if (w < 0)
            w += uTilePeriod;
        return uTileOrigin + int32_t(w);
    }
    a = WrapAngle(a + angleOffset, kPi, -kPi, kTwoPi);
    return uOrigin + scale(a);
}
