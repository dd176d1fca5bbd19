// The cylinder's per-pixel stages written out plainly, one point and one pixel at a time, as they
// were before any of them was made fast. Only what the fast code may change is copied here; the set-up
// stages, the box sums of the distortion sampler and the ways out are called as they are.
#include "tests/mapping/CylinderReference.h"
#include "tests/mapping/MeshResamplerReference.h"

#include "base/Host.h"
#include "effects/shared/CoordinateMap.h"
#include "effects/shared/FixedPoint.h"
#include "effects/shared/QuadSampler.h"
#include "effects/lights/RowShading.h"
#include "filters/RotateResample.h"
#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"
#include "imaging/NudgePixWorld.h"
#include "imaging/PixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "mapping/CylinderSupport.h"
#include "mapping/MeshResampler.h"
#include "shapes/ShadingModel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace cylinder;

namespace cylinder_reference {
namespace {

// ---------------------------------------------------------------------------------------------
// Fixed-point helpers

int32_t Mul16(int32_t v, int32_t s)
{
    // The short path drops the low four bits of s, so the product stays in 32 bits for s up to one
    // whole (65536). It is multiplied unsigned and shifted signed, which rounds down: -256 by
    // 32768 gives -524288 >> 12 = -128.
    if (v > -524288 && v < 524288)
        return int32_t(uint32_t(v) * uint32_t(s >> 4)) >> 12;
    return SaturatingTrunc(float(s) * float(double(v) / 65536.0));
}

// Gives a * b / 4096, held to 8388607 either way. The short path takes a / 16 first, so the low
// four bits of a are lost: 256 by 4096 is 16 * 4096 >> 8 = 256. On the float path 300000 by 409600
// would be 30000000 and comes back as 8388607.
int32_t ScaleSat(int32_t a, int32_t b)
{
    if (a > -262144 && a < 262144)
        return int32_t(uint32_t(a >> 4) * uint32_t(b)) >> 8;
    const float f = float(double(a) / 4096.0) * float(b);
    if (a > 0)
        return f < 8388608.0f ? SaturatingTrunc(f) : 8388607;
    return f > -8388608.0f ? SaturatingTrunc(f) : -8388607;
}

int32_t Wrap(int32_t angle, int32_t high, int32_t low, int32_t period)
{
    // The number of periods is rounded up and added in one step, so a far angle costs no loop, and
    // 64 bits keep the difference from overflowing. One unit plus three periods below low takes
    // four periods and ends one unit below high. Angles already on either limit stay there.
    if (angle < low)
        angle += int32_t(((int64_t(low) - angle + period - 1) / period) * period);
    if (angle > high)
        angle -= int32_t(((int64_t(angle) - high + period - 1) / period) * period);
    return angle;
}

int32_t ArcSin(const CylinderSupport& s, int32_t x256)
{
    // These two tests also keep the division sound: with a radius of 0 one of them takes every x,
    // so FixedDivide is reached only with x strictly inside a positive radius.
    if (x256 >= s.radius256)
        return kHalfPi;
    if (x256 <= -s.radius256)
        return -kHalfPi;
    const int32_t q = FixedDivide(x256, s.radius256);
    // The table starts at a ratio of -1, with 256 steps to each whole, and the low eight bits
    // blend two neighbours. A ratio of -1/2 is q = -32768, so n = 128 and f = 0. For negative q
    // the shift and the mask both round down, so they still agree.
    const int32_t n = (q + 65536) >> 8;
    const int32_t f = q & 255;
    const int32_t* table = gArcSinRadians.items;
    return table[n] + (((table[n + 1] - table[n]) * f) >> 8);
}

// ---------------------------------------------------------------------------------------------
// Geometry

void TiltedSourceU(const CylinderSupport& s, int32_t* out, int32_t angle, const int32_t point[3])
{
    int32_t a = angle;
    // An arc sine only covers the half turned to the front. Undoing the tilt gives the depth
    // across the axis, and when that is negative the point is on the far half, where the angle
    // folds to pi minus itself.
    if (Mul16(point[2], s.cosTilt16) - Mul16(point[1], s.sinTilt16) < 0)
        a = kPi - a;
    // Works out v * uScale / 4096. With uScale 1600 and v 102943 that is 6433 * 1600 >> 8 = 40206.
    // Scales that are negative or too big for the integer product go through float and saturate.
    const auto scale = [&s](int32_t v) -> int32_t {
        if (s.uScale >= 0 && s.uScale < 32768)
            return int32_t(uint32_t(s.uScale) * uint32_t(v >> 4)) >> 8;
        return SaturatingTrunc(float(v) * float(double(s.uScale) / 4096.0));
    };
    if (!s.tiled) {
        a = Wrap(a + s.angleOffset, kPi, -kPi, kTwoPi);
        *out = s.uOrigin + scale(a);
        return;
    }
    a += s.angleOffset;
    // Without partialWrap the angle is left unwrapped here, and the remainder by the tile period
    // below brings the column into range.
    if (s.partialWrap)
        a = Wrap(a, kPi, -kPi, kTwoPi);
    const int64_t u = int64_t(s.uTileOffset) + scale(a);
    if (s.uTilePeriod <= 0) {
        *out = s.uTileOrigin;
        return;
    }
    // Mode 2 runs forwards through one tile and backwards through the next, so the remainder is
    // taken over two periods. With a period of 2560, position 2560 becomes 5120 - 2560 - 1 = 2559:
    // the last column is repeated at the turn and the result never reaches the period.
    if (s.tileMode == 2) {
        const int64_t twice = 2 * int64_t(s.uTilePeriod);
        int64_t w = u % twice;
        if (w < 0)
            w += twice;
        if (w >= s.uTilePeriod)
            w = twice - w - 1;
        *out = s.uTileOrigin + int32_t(w);
        return;
    }
    // The remainder takes the sign of u, so a negative one is lifted by a period: -1 in a tile of
    // 2560 becomes 2559.
    int64_t w = u % s.uTilePeriod;
    if (w < 0)
        w += s.uTilePeriod;
    *out = s.uTileOrigin + int32_t(w);
}

// The columns walked on the left of the axis, both ends included. Each column is worked out once
// and also written to its mirror on the right, so the walk must cover whatever either side needs.
struct RowWalk {
    int32_t left;
    int32_t last;
};

RowWalk WalkOf(int32_t first, int32_t end, int32_t centre, int32_t columns, int32_t maxColumn)
{
    RowWalk w;
    // The outline need not be even about the centre column, so the walk starts at the outermost of
    // the left end and the mirrored right end. First 11, end 30 and centre 20 give min(11, 10) =
    // 10.
    w.left = std::min(first, 2 * centre - end);
    // With the axis in the picture the walk stops just before it, as the axis column has a formula
    // of its own. With the axis off to the left, only columns up to 2 * centre have a mirror at 0
    // or beyond: for centre -3, column -6 mirrors to 0.
    if (centre >= 0 && centre < columns)
        w.last = centre - 1;
    else if (centre < 0)
        w.last = 2 * centre;
    else
        w.last = maxColumn;
    return w;
}

// Each column's eye ray meets the tilted cylinder in a quadratic in x. The line is solved from the
// outline inwards, then on the axis, and last its end points are copied outwards over the merged
// span. It reads the spans and edges that ComputeOutlineRows left, so that has to run first.
void MapTiltedLine(CylinderSupport& s, int32_t r)
{
    CoordinateMap& m = *s.mesh;
    CylinderRowTables& t = *s.rowTables;
    const int32_t columns = s.columns, maxColumn = s.maxColumn;
    MappedPoint* points = m.Row(r);
    LightCell* shades = s.perPointShading ? s.shadeRows + ptrdiff_t(r) * columns : nullptr;
    const ShadingModel* model = s.shadingModel;
    const float d = s.eyeDistance;
    // In field mode neighbouring rows lie two picture lines apart.
    const float dy = float(r - s.centreRow) * (s.fieldMode ? 2.0f : 1.0f);
    const float dy2 = dy * dy;
    const float k = 2.0f * s.sinCosTilt * d * dy;
    const int32_t cc = s.centreColumn;
    const RowWalk walk = WalkOf(m.rowFirst[r], m.rowLast[r], cc, columns, maxColumn);
    // The coefficients are stored by distance from the axis, growing to the left: five columns
    // left of the axis is coeffOrigin + 5. Walked columns may lie outside the picture, so the
    // index is held inside the table.
    const auto coeff = [&s, cc, columns](int32_t c) {
        const int32_t i = s.coeffOrigin - (c - cc);
        return std::min(std::max(i, 0), columns - 1);
    };
    const auto sourceV = [&s](int32_t h) { return s.vOrigin + ScaleSat(h - s.vOffset256, s.vStep4096); };
    const auto shade = [&](int32_t col, int32_t x, int32_t y, int32_t z, int32_t h) {
        if (!shades || !model)
            return;
        const float p[3] = {float(x) / 256.0f, 2.0f * float(y) / 256.0f, float(z) / 256.0f};
        // The normal is the point minus its foot on the axis, which lies h along the axis
        // direction. The axis has no x part, so x passes through unchanged.
        const float n[3] = {float(x) / 256.0f, float(y) / 256.0f - (float(h) / 256.0f) * model->axisDirY,
                            float(z) / 256.0f - (float(h) / 256.0f) * model->axisDirZ};
        int32_t lit[2];
        model->ShadePoint(p, lit, n, model->normalLength);
        shades[col] = {lit[0], lit[1]};
    };
    // Both halves share y, z and the height h, so they share the source row too; only x and the
    // angle change sign. Column and mirror are tested separately because an off-centre axis can
    // leave just one of them in the picture.
    const auto writePair = [&](int32_t c, int32_t x, int32_t y, int32_t z, int32_t theta, bool dark) {
        const int32_t h = Mul16(z, s.sinTilt16) + Mul16(y, s.cosTilt16);
        const int32_t sv = sourceV(h);
        const int32_t pt[3] = {x, y, z};
        const int32_t mirror = 2 * cc - c;
        if (c >= 0 && c <= maxColumn) {
            points[c].v = sv;
            TiltedSourceU(s, &points[c].h, theta, pt);
            if (shades && dark)
                shades[c] = {0, 0};
            else
                shade(c, x, y, z, h);
        }
        if (mirror <= maxColumn && mirror >= 0) {
            points[mirror].v = sv;
            TiltedSourceU(s, &points[mirror].h, -theta, pt);
            if (shades && dark)
                shades[mirror] = {0, 0};
            else
                shade(mirror, -x, y, z, h);
        }
    };

    int32_t c = walk.left;
    if (t.leftEdgeCol[r] != -1 || t.rightEdgeCol[r] != -1) {
        // The outline column uses the true fractional distance to the silhouette. The ray only
        // touches the surface there, so the double root -b / 2a is taken and no square root is
        // needed.
        const float e = t.leftX[r] - float(cc);
        const int32_t i = coeff(c);
        float a = dy2 * s.tiltCoeff[i] + 1.0f + s.quadCoeff[i] + k / (e * e);
        const float b = s.linearCoeff[i] - k / e;
        // Keeps the division away from zero. After this step a is below 0.01 only if it was -0.01
        // or less, and that is the case passed to writePair as dark, which sets the light to zero.
        if (a > -0.01f && a < 0.01f)
            a = 0.01f;
        const float x = -b / (2.0f * a);
        const int32_t bigX = SaturatingTrunc(256.0f * x);
        // The ray starts at the eye, (0, 0, d), and passes through (e, dy, 0). x / e is how far
        // along it the hit lies, which gives both depth and height.
        const int32_t bigZ = SaturatingTrunc(256.0f * (1.0f - x / e) * d);
        const int32_t bigY = SaturatingTrunc(256.0f * x * dy / e);
        writePair(c, bigX, bigY, bigZ, ArcSin(s, bigX), a < 0.01f);
        ++c;
    }
    for (; c <= walk.last; ++c) {
        const float dist = float(c - cc);
        const int32_t i = coeff(c);
        const float a = dy2 * s.tiltCoeff[i] + 1.0f + s.quadCoeff[i] + k / (dist * dist);
        const float b = s.linearCoeff[i] - k / dist;
        const float disc = b * b - 4.0f * a * s.eyeExcess;
        float x;
        // A ray that just misses takes its nearest approach, so the column still gets a point and
        // no hole opens in the mesh.
        if (disc < 0.0f) {
            x = -b / (2.0f * a);
        } else {
            const float root = float(std::sqrt(double(disc)));
            // In the left half x is negative. With a above zero the plus root is the one closer to
            // the axis and so closer to the eye, which is the outer wall; the inside view takes
            // the farther hit.
            x = s.insideView ? (-b - root) / (2.0f * a) : (-b + root) / (2.0f * a);
        }
        const int32_t bigX = SaturatingTrunc(256.0f * x);
        // x and dist must have the same sign. A positive x here would put the hit behind the eye,
        // so both the column and its mirror keep what they held.
        if (bigX > 0)
            continue;
        const int32_t bigZ = SaturatingTrunc(256.0f * (1.0f - x / dist) * d);
        const int32_t bigY = SaturatingTrunc(256.0f * x * dy / dist);
        writePair(c, bigX, bigY, bigZ, ArcSin(s, bigX), false);
    }
    // On the axis dist is zero and the equation in x breaks down, so the ray is solved for depth
    // in the plane x = 0. The loop leaves c here only when the axis lies in the picture.
    if (c == cc && c >= 0 && c < columns) {
        const float kk = dy * d * s.sinCosTilt;
        const float a = (s.eyeCosSq + dy2 * s.sinTiltSq) + 2.0f * kk;
        const float b = -2.0f * dy2 * d * s.sinTiltSq - 2.0f * kk * d;
        const float c0 = (dy2 * s.sinTiltSq - s.radiusSquared) * s.eyeDistanceSquared;
        float z;
        // With almost no square term the equation is treated as linear, which avoids dividing by a
        // tiny a.
        if (std::fabs(a) <= 0.01f) {
            z = -c0 / b;
        } else {
            const float disc = b * b - 4.0f * a * c0;
            if (disc < 0.0f) {
                z = -b / (2.0f * a);
            } else {
                const float root = float(std::sqrt(double(disc)));
                z = s.insideView ? (-b - root) / (2.0f * a) : (-b + root) / (2.0f * a);
            }
        }
        const int32_t bigY = SaturatingTrunc(256.0f * (1.0f - z / d) * dy);
        int32_t bigZ, h;
        // From 8388608 on, 256 * z no longer fits in 32 bits. The height is then taken as if z
        // were -65536, and the depth of -1 serves only to give the far-side test a sign. A z that
        // is not a number also comes this way.
        if (std::fabs(z) < 8388608.0f) {
            bigZ = SaturatingTrunc(256.0f * z);
            h = Mul16(bigZ, s.sinTilt16) + Mul16(bigY, s.cosTilt16);
        } else {
            bigZ = -1;
            h = SaturatingTrunc(-float(s.sinTilt16) * 256.0f) + Mul16(bigY, s.cosTilt16);
        }
        points[c].v = sourceV(h);
        const int32_t pt[3] = {0, bigY, bigZ};
        TiltedSourceU(s, &points[c].h, 0, pt);
        shade(c, 0, bigY, bigZ, h);
    }

    // Neighbouring rows have different spans, and a destination row is sampled between two mesh
    // rows. The shorter one is therefore widened with copies of its end points: a span of 13 to 17
    // merged to 11 to 19 copies column 13 into 11 and 12, and column 17 into 18 and 19.
    const int32_t start = m.rowFirst[r], end = m.rowLast[r];
    if (start >= 0 && start < columns) {
        for (int32_t col = std::max(t.mergedStart[r], 0); col < start; ++col) {
            points[col] = points[start];
            if (shades)
                shades[col] = shades[start];
        }
    }
    if (end >= 0 && end < columns) {
        for (int32_t col = end + 1; col <= std::min(t.mergedEnd[r], maxColumn); ++col) {
            points[col] = points[end];
            if (shades)
                shades[col] = shades[end];
        }
    }
}

// For an upright cylinder x, depth and source column depend on the column alone and come from
// columnTable; only the height changes from row to row. The line also fills in its own outline
// entries, because ComputeOutlineRows is run only for tilted cylinders.
void MapUntiltedLine(CylinderSupport& s, int32_t r)
{
    CoordinateMap& m = *s.mesh;
    CylinderRowTables& t = *s.rowTables;
    const int32_t columns = s.columns, maxColumn = s.maxColumn;
    MappedPoint* points = m.Row(r);
    LightCell* shades = s.perPointShading ? s.shadeRows + ptrdiff_t(r) * columns : nullptr;
    const ShadingModel* model = s.shadingModel;
    const float dy = float(r - s.centreRow) * (s.fieldMode ? 2.0f : 1.0f);
    const int32_t cc = s.centreColumn;
    const RowWalk walk = WalkOf(s.visibleFirstColumn, s.visibleLastColumn, cc, columns, maxColumn);

    m.rowFirst[r] = std::max(walk.left, 0);
    m.rowLast[r] = std::min(2 * cc - walk.left, maxColumn);
    t.mergedStart[r] = m.rowFirst[r];
    t.mergedEnd[r] = m.rowLast[r];
    t.leftEdgeAlpha[r] = t.rightEdgeAlpha[r] = s.edgeCoverage;
    t.leftEdge256[r] = s.leftEdge256;
    t.rightEdge256[r] = s.rightEdge256;
    // An edge column of -1 says the silhouette lies outside the picture on that side, and the edge
    // is then not softened. The sum is in 64 bits because leftEdge256 and rightEdge256 can be set
    // far outside the picture.
    const int64_t axis256 = int64_t(cc) * 256;
    t.leftEdgeCol[r] = axis256 + s.leftEdge256 > 0 ? m.rowFirst[r] : -1;
    t.rightEdgeCol[r] = axis256 + s.rightEdge256 < int64_t(columns) * 256 ? m.rowLast[r] : -1;
    m.rowActive[r] = s.cylinderVisible ? 1 : 0;

    const auto put = [&](int32_t col, float y) {
        const CylinderColumn& k = s.columnTable[col];
        const int32_t h = SaturatingTrunc(256.0f * y);
        points[col].v = s.vOrigin + ScaleSat(h - s.vOffset256, s.vStep4096);
        points[col].h = k.sourceU;
        if (shades && model) {
            const float p[3] = {k.x, y, k.depth};
            // The axis is upright, so the normal has no y part.
            const float n[3] = {k.x, 0.0f, k.depth};
            int32_t lit[2];
            model->ShadePoint(p, lit, n, model->normalLength);
            shades[col] = {lit[0], lit[1]};
        }
    };
    const auto pair = [&](int32_t c, float divisor) {
        const int32_t mirror = 2 * cc - c;
        float y = 0.0f;
        if (c >= 0 && c <= maxColumn) {
            y = s.columnTable[c].x * dy / divisor;
            put(c, y);
        }
        // On the mirror side x and the divisor both change sign, so y is the same. When c lies
        // left of the picture it has no table entry, and y comes from the mirror's x, negated.
        if (mirror <= maxColumn && mirror >= 0) {
            if (c < 0)
                y = -s.columnTable[mirror].x * dy / divisor;
            put(mirror, y);
        }
    };
    int32_t c = walk.left;
    // The outline column divides by its fractional offset from the axis, as its x belongs to the
    // silhouette and not to the whole column.
    if (s.edgeInside) {
        pair(c, s.leftEdgeOffset);
        ++c;
    }
    for (; c <= walk.last; ++c)
        pair(c, float(c - cc));
    // On the axis x / distance would be 0 / 0, so the height comes from the depth. If the axis is
    // outside the picture, c has ended outside the table and nothing is written.
    if (c >= 0 && c <= maxColumn) {
        const float y = (1.0f - s.columnTable[c].depth / s.eyeDistance) * dy;
        put(c, y);
    }
}

// ---------------------------------------------------------------------------------------------
// Mesh resampler: the mesh resampler's own slow copy

void ResampleRow(SamplerScratch* s, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out, int32_t first,
                 int32_t end)
{
    mesh_reference::ReferenceResampleRow(s, upper, lower, out, first, end);
}

// ---------------------------------------------------------------------------------------------
// Destination rows

int32_t Byte(uint32_t p, int shift)
{
    return int32_t((p >> shift) & 255u);
}

uint32_t CompositeOver(uint32_t s, uint32_t d, uint32_t op)
{
    // Full opacity is a case of its own because the shift would lose a step: 255 * 255 >> 8 is
    // 254, and an opaque pixel would no longer be opaque.
    const uint32_t a = op == 255 ? s >> 24 : ((op * (s >> 24)) >> 8) & 255u;
    if (a == 0)
        return d;
    const uint32_t da = d >> 24;
    if (a == 255 || da == 0)
        return (s & 0x00FFFFFFu) | a << 24;
    uint32_t out = 0;
    // Over an opaque pixel this is a plain blend: 200 over 100 with alpha 128 is 100 + (100 * 128
    // >> 8) = 150.
    if (da == 255) {
        for (int k = 0; k < 24; k += 8) {
            const int32_t cs = Byte(s, k), cd = Byte(d, k);
            out |= (uint32_t(cd + (((cs - cd) * int32_t(a)) >> 8)) & 255u) << k;
        }
        return out | 0xFF000000u;
    }
    // The destination counts only for what the source lets through. Alpha 128 over 128 gives k =
    // 63 and n = 191. The divisor cannot be zero, as a is at least 1 here.
    const uint32_t k = ((255u - a) * da) >> 8;
    const uint32_t n = a + k;
    for (int c = 0; c < 24; c += 8)
        out |= (((a * uint32_t(Byte(s, c)) + k * uint32_t(Byte(d, c))) / n) & 255u) << c;
    return out | n << 24;
}

uint32_t Soften(uint32_t p, uint32_t coverage)
{
    // Only alpha is scaled and the colour stays as it is: alpha 255 at coverage 64 becomes 63.
    // Coverage 255 would still take a step off, so the caller skips it.
    return (p & 0x00FFFFFFu) | (((p >> 24) * coverage) >> 8) << 24;
}

int32_t NearestIndex(int32_t position)
{
    // The division truncates towards zero where a shift would round down, so positions from -383
    // to 127 all give index 0. The sum is in 64 bits so that the largest positions do not
    // overflow.
    return int32_t((int64_t(position) + 128) / 256);
}

void ClearSpan(const CylinderSupport& s, uint32_t* row, int32_t count)
{
    // When compositing, the row is a scratch buffer of which only the drawn span is read back, so
    // the rest needs no clearing. Otherwise it is the destination itself and must end up
    // transparent there.
    if (!s.compositeOver && count > 0)
        std::fill_n(row, count, 0u);
}

void FillWhole(PixWorld* image, uint32_t value)
{
    Rect bounds;
    image->GetBounds(&bounds);
    image->FillRect(bounds, value);
}

bool Resample(CylinderSupport& s, PixWorld* destination)
{
    if (!s.ok || s.mesh == nullptr)
        return false;
    ResampleAllRows(s, destination, s.sampler);
    return true;
}

}  // namespace

int32_t ArcSinOfX(const CylinderSupport& support, int32_t x256)
{
    return ArcSin(support, x256);
}

void MapAllRows(CylinderSupport& s)
{
    // The line mappers can skip columns and whole rows, so the light is zeroed first and skipped
    // points stay unlit.
    if (s.perPointShading && s.shadeRows != nullptr)
        std::fill_n(s.shadeRows, s.shadeCount, LightCell{0, 0});
    for (int32_t r = 0; r < s.mesh->rows; ++r) {
        if (s.tilt == 0.0f) {
            if (s.cylinderVisible)
                MapUntiltedLine(s, r);
        } else if (s.rowTables->inRange[r]) {
            MapTiltedLine(s, r);
        }
    }
}

// Each row is sampled, softened at its edges, shaded and then composited, in that order. The mesh
// and the light must be complete, since sampling row y also reads mesh row y + 1.
void ResampleAllRows(CylinderSupport& s, PixWorld* destination, SampledPixWorld* sampler)
{
    const CoordinateMap& mesh = *s.mesh;
    const CylinderRowTables& edges = *s.rowTables;
    const int32_t W = destination->Width();
    SamplerScratch scratch;
    InitMeshResampler(&scratch, &s.source, s.cropLeftInt, s.cropTopInt, s.cropRightInt, s.cropBottomInt, W,
                      destination);
    scratch.wrapHandling = s.meshEdgeMode;
    scratch.insideTest = s.meshBoundsMode;
    std::vector<uint32_t> buffer(size_t(W), 0xFF000000u);
    const bool softenEdges = sampler->sampleMode != SampledPixWorld::kNearestSampling;
    // Flat shading can do without a light table; other modes are left out if the table is missing.
    const bool shading = s.shadingOn && s.rowShading != nullptr &&
                         (s.shadeTable != nullptr || s.rowShading->mode == RowShading::kFlat);
    for (int32_t y = 0; y < destination->Height(); ++y) {
        uint32_t* destinationRow = destination->PixelRow(y);
        uint32_t* out = s.compositeOver ? buffer.data() : destinationRow;
        if (!mesh.rowActive[y]) {
            ClearSpan(s, out, W);
            continue;
        }
        // The mesh point at rowLast is filled in, but as a pixel bound it is exclusive: points 9
        // to 21 give pixels 9 to 20. Clamping end to at least start keeps the widths below from
        // going negative.
        const int32_t start = std::clamp(mesh.rowFirst[y], int32_t(0), W);
        const int32_t end = std::clamp(mesh.rowLast[y], start, W);
        ClearSpan(s, out, start);
        if (s.meshSampling) {
            ResampleRow(&scratch, mesh.Row(y) + start, mesh.Row(y + 1) + start, out + start, start, end);
        } else {
            // The crop is cut down to the sampler's own size so that rowTable is never indexed
            // outside it. Points beyond it become transparent.
            const int32_t top = std::max(s.cropTopInt, 0), bottom = std::min(s.cropBottomInt, sampler->sampleHeight);
            const int32_t left = std::max(s.cropLeftInt, 0), right = std::min(s.cropRightInt, sampler->sampleWidth);
            const MappedPoint* points = mesh.Row(y);
            for (int32_t c = start; c < end; ++c) {
                const int32_t r = NearestIndex(points[c].v);
                const int32_t h = NearestIndex(points[c].h);
                out[c] = (r >= top && r < bottom && h >= left && h < right) ? sampler->rowTable[r][h] : 0u;
            }
        }
        ClearSpan(s, out + end, W - end);
        // An empty span has no out[end - 1]. In a span of one pixel both edges fall on the same
        // pixel and both coverages are applied to it.
        if (softenEdges && end > start) {
            const uint32_t l = edges.leftEdgeAlpha[y] & 255u, r = edges.rightEdgeAlpha[y] & 255u;
            if (edges.leftEdgeCol[y] != -1 && l != 255)
                out[start] = Soften(out[start], l);
            if (edges.rightEdgeCol[y] != -1 && r != 255)
                out[end - 1] = Soften(out[end - 1], r);
        }
        if (shading)
            s.rowShading->ApplyShadingToRow(out, s.shadeTable ? s.shadeTable + ptrdiff_t(y) * s.columns : nullptr,
                                            start, end);
        if (s.compositeOver) {
            for (int32_t k = start; k < end; ++k)
                destinationRow[k] = CompositeOver(out[k], destinationRow[k], s.opacity);
        }
    }
}

bool RenderFace(const CylinderFaceSettings& f)
{
    PixWorld* source = f.source;
    PixWorld* destination = f.destination;
    // An empty crop clears the destination even when compositing, while a zero scale leaves a
    // composited destination untouched.
    if (f.cropEmpty) {
        FillWhole(destination, 0);
        return true;
    }
    if (f.zeroScale) {
        if (!f.compositeOver)
            FillWhole(destination, 0);
        return true;
    }
    const int32_t sourceWidth = int16_t(source->bounds.right - source->bounds.left);
    const int32_t sourceHeight = int16_t(source->bounds.bottom - source->bounds.top);
    SampledPixWorld sampler(*source, sourceHeight, sourceWidth, uint8_t(f.fieldRendering ? 1 : 0),
                            f.meshSampling ? SampledPixWorld::kAreaSampling : SampledPixWorld::kNearestSampling);
    CylinderSupport support(f.host, &sampler, f.anchor, f.meshSampling, source, destination, f.tileMode, f.tilt,
                            f.spin, f.size, f.vScale, f.perspective, f.wrapAmount, f.insideView, f.vOffset,
                            f.ambient, f.diffuse, f.specular, f.lightColour, f.lightX, f.lightY, f.lightZ,
                            f.shininess, f.specularMode, f.centreOffsetH, f.centreOffsetV, f.cropLeft, f.cropTop,
                            f.cropRight, f.cropBottom, f.compositeOver, f.opacity, f.rotation);
    if (!support.ok)
        return false;
    // The order matters: projection, shading, outline rows, then mapping, which reads what the
    // earlier stages set. Each stage can clear ok, so it is tested before the next one starts.
    support.PrepareProjection();
    if (support.ok)
        support.SetUpShading();
    if (!support.ok)
        return false;
    if (f.tilt != 0.0f) {
        support.ComputeOutlineRows();
        if (!support.ok)
            return false;
    }
    MapAllRows(support);

    if (f.rotation != 0.0f) {
        // When compositing, resampling blends with whatever the target holds, so the intermediate
        // world has to start out transparent.
        FillWhole(support.outputWorld, 0);
        Resample(support, support.outputWorld);
        std::unique_ptr<PixWorld> temporary;
        // The turned picture must be blended over the destination, not written into it, so
        // compositing turns into a temporary world of the same bounds and lays that over with the
        // opacity.
        if (f.compositeOver) {
            Rect bounds;
            destination->GetBounds(&bounds);
            temporary = std::make_unique<PixWorld>(&bounds);
        }
        PixWorld* into = temporary ? temporary.get() : destination;
        RotateResample turn(f.host, support.outputWorld, into, f.rotation,
                            -(support.fractionH + float(support.workLeft)),
                            -(support.fractionV + float(support.workTop)), f.fieldRendering ? 2.0f : 1.0f,
                            float(support.centreColumn), float(support.centreRow), false, f.meshSampling,
                            f.fieldToRender != 0);
        if (!turn.Run())
            return false;
        if (temporary) {
            Rect from, to;
            temporary->GetBounds(&from);
            destination->GetBounds(&to);
            temporary->CompositeLit(destination, nullptr, from, to, f.opacity, nullptr);
        }
        return true;
    }
    // Reached only without rotation, which takes the fractional offset into its own centre. Here
    // the face is drawn at whole pixels into the shifter's scratch world, and Run must come after
    // that drawing.
    if (support.subPixel) {
        NudgePixWorld shifter(f.host, destination, support.fractionH, support.fractionV,
                              uint8_t(f.compositeOver ? 1 : 0), int16_t(f.opacity));
        if (!shifter.ok)
            return false;
        FillWhole(shifter.scratch, 0);
        Resample(support, shifter.scratch);
        shifter.Run();
        return true;
    }
    return Resample(support, destination);
}

}  // namespace cylinder_reference
