/*
 * Turns the bulge's parameters into tables per grid row and, from these, finds the source position
 * of a destination point. The constructor fills the row spans and vertical distances and, for a
 * round bulge, a radial profile; ok becomes 1 only at its very end. MapGridRow then computes a
 * row's distances and hands each to MapPoint, which reads the profile or solves the ellipse and
 * places the result along the point's own direction. The stretched path also reads gSineTable and
 * gArcTanDegrees8, which must be built beforehand.
 */
#include "effects/bulge/BulgeGeometry.h"

#include "effects/shared/EffectAllocation.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/SineTable.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace {

// atan of a 16.16 ratio 0..1 in degrees x 256.
inline int32_t ArcTan8(int32_t t)
{
    // The upper bits pick an entry and the low eight interpolate to the next: t = 32832 gives i =
    // 128 and 64/256 of the step to a[129].
    const int32_t* a = gArcTanDegrees8.items;
    const int32_t i = t >> 8;
    return a[i] + (((t & 255) * (a[i + 1] - a[i])) >> 8);
}

// The sine table at phi in 24.8 degrees (0 .. 92159), the fraction divided by 256 truncating.
inline int32_t SineAt(int32_t phi)
{
    // The highest phi, 92159, gives d = 359 and reads t[360], so the table needs that entry too. A
    // phi of 7808 (30.5 degrees) lands halfway between t[30] and t[31].
    const int32_t* t = gSineTable.value;
    const int32_t d = phi >> 8;
    return t[d] + (t[d + 1] - t[d]) * (phi & 255) / 256;
}

// Profiles and spans never need more than the largest image's diagonal.
const float kLongestRadius = 65536.0f;

}  // namespace

void PolarPoint::SetUnitVectorAndAngle()
{
    SetUnitVector();
    const int32_t ax = dx < 0 ? -dx : dx;
    const int32_t ay = dy < 0 ? -dy : dy;
    const bool steep = ay > ax;
    // The smaller side is divided by the larger, which keeps the ratio within ArcTan8's range; the
    // + 1 avoids a division by zero at the centre. The branches below unfold the result by
    // quadrant, with 23040 as 90 degrees: dx = -256, dy = 256 gives a of about 44.9 degrees and an
    // angle of about 135.1.
    const int32_t a = steep ? ArcTan8(FixedRatio(ax, ay)) : ArcTan8(FixedRatio(ay, ax + 1));
    if (dy >= 0) {
        if (dx >= 0)
            angle = steep ? 23040 - a : a;
        else
            angle = steep ? 23040 + a : 46080 - a;
    } else {
        if (dx >= 0)
            angle = steep ? a - 23040 : -a;
        else
            angle = steep ? -23040 - a : a - 46080;
    }
}

int32_t IntSqrtTimes16Wide(uint64_t n)
{
    // Below 2^40 the correctly rounded root can only overshoot the floor, and by one at most.
    if (n < (uint64_t(1) << 40)) {
        uint32_t root = uint32_t(std::sqrt(double(n)));
        if (uint64_t(root) * root > n)
            --root;
        return int32_t(root << 4);
    }
    // Beyond, it may be one off either way.
    uint64_t root = uint64_t(std::sqrt(double(n)));
    while (root * root > n)
        --root;
    while ((root + 1) * (root + 1) <= n)
        ++root;
    return int32_t(root << 4);
}

// For each whole radius x inside the rim, e = R - x is the distance to the rim and x shrinks by
// the factor (D - h e) / D; from the rim outwards x maps to itself. With R = 100, h = 10, D = 2000
// and no taper, x = 50 gives 37.5, stored as 9600. The loop writes count + 2 entries because
// interpolation reads one past the radius it looks up.
void BuildBulgeProfile(IntBuffer* table, float R, float T, float h, float D)
{
    for (int32_t i = 0; i <= table->count + 1; ++i) {
        const float x = float(i);
        if (x >= R) {
            table->items[i] = i << 8;
            continue;
        }
        const float e = R - x;
        float v = x * (D - h * e) / D;
        // The weight w falls from 1 at R - T to 0 at the rim, so the bulge fades into the
        // undistorted image. A T of 0 or less never enters here, since x is below R, so e / T
        // cannot divide by zero.
        if (x > R - T) {
            const float w = e / T;
            v = (1.0f - w) * x + w * v;
        }
        // 256 x 8388608 is 2^31, the first value an int32_t cannot hold. Larger magnitudes go to
        // the limits, as converting them would be undefined; NaN fails both tests and becomes
        // INT32_MIN.
        if (std::fabs(v) < 8388608.0f)
            table->items[i] = int32_t(256.0f * v);
        else
            table->items[i] = v > 0.0f ? INT32_MAX : INT32_MIN;
    }
}

BulgeGeometry::BulgeGeometry(float cy, float cx, float h_, float r_, float p, float angle, float s, float s1, float T_,
                             int32_t height, int32_t width, uint8_t field_, uint8_t pin, const SampledPixWorld*,
                             uint8_t best_)
    : h(h_), D(0), r(r_), T(T_), H(height), W(width), field(field_), pinMode(pin), best(best_)
{
    // In best quality four grid points bound a pixel, in draft one point stands for the whole
    // pixel. Moving the centre by half a pixel makes that point count as the pixel's middle.
    if (!best) {
        cx -= 0.5f;
        cy -= 0.5f;
    }
    // A field's rows lie two frame rows apart, so vertical distances are doubled: cy = 10.5
    // becomes 21.0, or 5376. MapPoint halves the final v to return to field rows.
    centre.v = To24(field ? 2.0 * double(To24(double(cy))) / 256.0 : double(cy));
    centre.h = To24(double(cx));
    // D is a divisor in the mapping, so p - h is kept at least about 0.01 away from zero.
    if (h < 0.0f) {
        const float d = p - h;
        if (std::fabs(d) < 0.01f)
            p = d >= 0.0f ? p + 0.01f : p - 0.01f;
        D = (p - h) * r;
    } else {
        D = p * r;
    }
    r24 = To24(double(r));
    angle24 = To24(double(angle));
    k = float(SaturatingTrunc(256.0 * double(s) * double(s))) / 256.0f;
    stretched = s != 1.0f ? 1 : 0;

    edgePin.reset(new DistortionEdgePin(pinMode, H, W, 0.5f));

    const float reach = std::min(r * s1, kLongestRadius);
    bool tablesOk = true;
    if (!stretched) {
        profile.Allocate(int32_t(reach + 1.0f));
        tablesOk = profile.ok != 0;
        if (tablesOk)
            BuildBulgeProfile(&profile, r * s1, T * s1, h, D);
    }
    left = NewEffectArray<int32_t>(int64_t(H) + 1);
    right = NewEffectArray<int32_t>(int64_t(H) + 1);
    active = NewEffectArray<uint8_t>(int64_t(H) + 1);
    dy24 = NewEffectArray<int32_t>(int64_t(H) + 1);
    dySq = NewEffectArray<int64_t>(int64_t(H) + 1);
    if (!tablesOk || !left || !right || !active || !dy24 || !dySq)
        return;

    for (int32_t i = 0; i <= H; ++i) {
        float dy = float(i) - cy;
        if (field)
            dy *= 2.0f;
        active[i] = 0;
        left[i] = 0;
        right[i] = 0;
        dy24[i] = 0;
        dySq[i] = 1;
        if (!(std::fabs(dy) < reach))
            continue;
        // Half the circle's chord at this row: r = 5, dy = 3 and s1 = 1 give 4. For a stretched
        // bulge the extra s1 widens the span beyond the chord.
        const float half = float(std::trunc(std::sqrt(double(r) * r * s1 * s1 - double(dy) * dy))) * s1;
        left[i] = std::max(0, SaturatingTrunc(double(cx - half - 0.5f)));
        right[i] = std::min(W, SaturatingTrunc(double(cx + half + 0.5f)));
        // A row whose span misses the image stays inactive and is later copied unchanged.
        if (left[i] >= W || right[i] <= 0)
            continue;
        active[i] = 1;
        dy24[i] = To24(double(dy));
        // The + 1 keeps the distance above zero even at the exact centre.
        dySq[i] = int64_t(std::trunc(256.0 * double(dy) * double(dy))) + 1;
    }
    ok = 1;
}

BulgeGeometry::~BulgeGeometry()
{
    profile.Free();
    delete[] left;
    delete[] right;
    delete[] active;
    delete[] dy24;
    delete[] dySq;
}

int32_t BulgeGeometry::Distance(int32_t i, int32_t j) const
{
    // Shifting by 4 gives sixteenths of a pixel, whose square has the same 1/256 unit as dySq. For
    // dx = 3 and dy = 4 pixels, 48 x 48 + 4097 = 6401, the root is 80 and the result 1280, which
    // is 5.0 pixels.
    const int64_t dx16 = ((j << 8) - centre.h) >> 4;
    return IntSqrtTimes16(uint64_t(dySq[i] + dx16 * dx16));
}

void BulgeGeometry::MapPoint(int32_t i, int32_t j, int32_t distance, MappedPoint* out) const
{
    PolarPoint polar;
    polar.dx = (j << 8) - centre.h;
    polar.dy = dy24[i];
    polar.distance = distance;
    const MappedPoint still = {i << 8, j << 8};
    if (!stretched) {
        // Beyond the profile only with a centre and radius far outside any image: left still.
        if (r24 - polar.distance <= 0 || (polar.distance >> 8) >= profile.count) {
            *out = still;
            return;
        }
        polar.SetUnitVector();
        const int32_t* t = profile.items;
        const int32_t n = polar.distance >> 8;
        const int32_t f = polar.distance & 255;
        // Neighbouring entries may sit at opposite int32_t limits, so their difference is taken in
        // 64 bits and the result clamped.
        const int64_t sr = t[n] + ((int64_t(f) * (int64_t(t[n + 1]) - t[n])) >> 8);
        PlaceAtRadius(centre, polar, out, int32_t(std::min<int64_t>(std::max<int64_t>(sr, INT32_MIN), INT32_MAX)));
    } else {
        polar.SetUnitVectorAndAngle();
        const int32_t phi = WrapModulo(polar.angle - angle24, 92160);
        const float sine = float(SineAt(phi)) / 65536.0f;
        const float cosine = float(SineAt(WrapModulo(phi + 23040, 92160))) / 65536.0f;
        // The rim's distance relative to r in this direction: with a stretch of 2, k is 4 and L
        // runs from 2 along the stretch angle to 1 across it.
        const float L = std::sqrt(k / (cosine * cosine + k * sine * sine));
        const float x = float(polar.distance) / 256.0f;
        const float R = r * L;
        const float taper = T * L;
        const float e = R - x;
        if (!(e > 0.0f)) {
            *out = still;
            return;
        }
        float v = x * (D - h * e) / D;
        if (R - taper < x) {
            const float w = e / taper;
            v = (1.0f - w) * x + w * v;
        }
        PlaceAtRadius(centre, polar, out, To24(double(v)));
    }
    if (field)
        out->v >>= 1;
    if (pinMode != 0)
        edgePin->PinPoint(i, j, out);
}

void BulgeGeometry::MapGridRow(int32_t i, MappedPoint* points) const
{
    if (!active[i]) {
        // The grid row just below an active row: its quads reach into this row.
        if (i == 0)
            return;
        for (int32_t j = left[i - 1]; j <= right[i - 1]; ++j)
            points[j] = MappedPoint{i << 8, j << 8};
        return;
    }
    int32_t first = left[i];
    int32_t last = right[i];
    // This row is also the lower edge of the quads of row i - 1, whose span may be wider: spans of
    // 10..20 here and 8..22 above need 8..22. The point at last closes the rightmost quad.
    if (i > 0 && active[i - 1]) {
        first = std::min(first, left[i - 1]);
        last = std::max(last, right[i - 1]);
    }
    if (i < H && active[i + 1]) {
        first = std::min(first, left[i + 1]);
        last = std::max(last, right[i + 1]);
    }
    // The roots in a loop of their own: the mapping of one point then need not wait out the
    // root's latency before the next point's starts.
    for (int32_t j = first; j <= last; ++j)
        points[j].h = Distance(i, j);
    for (int32_t j = first; j <= last; ++j)
        MapPoint(i, j, points[j].h, &points[j]);
}
