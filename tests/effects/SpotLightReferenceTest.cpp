// The spot light's rows against a slow copy of the plain per-pixel code it replaced (one falloff
// at a time, the pattern sampled through the general bilinear read), byte for byte, over random
// lights, patterns and image sizes down to one pixel.
#include "effects/lights/LightFixedPoint.h"
#include "effects/lights/SpotLight.h"
#include "effects/lights/SpotLightLanes.h"
#include "imaging/FixedMath.h"
#include "imaging/LookupTables.h"
#include "imaging/PixWorld.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

namespace slow {

// Gives p / q in 16.16 for 0 <= p <= q and q at least 1, which Atan2 ensures. Each integer branch
// drops just enough bits to keep the shifted p below 2^30.
int32_t Ratio(int32_t p, int32_t q)
{
    if (q < 16384)
        return (p << 16) / q;
    // Rounding the divisor up keeps the quotient from passing one: 16386 / 16387 gives 65528,
    // where a plain q >> 2 would give 65544 and index past the last step of the table.
    if (q < 65536)
        return (p << 14) / ((q + 3) >> 2);
    if (q < 262144)
        return (p << 12) / ((q + 15) >> 4);
    return int32_t(double(p) * 65536.0 / double(q));
}

// Takes a 16.16 ratio and interpolates between 256 steps: r = 0x8040 reads entry 128 and goes
// 64/256 of the way to entry 129.
int32_t T(int32_t r)
{
    const int32_t* table = gArcTanDegrees8.items;
    const int32_t i = r >> 8;
    return table[i] + (((table[i + 1] - table[i]) * (r & 255)) >> 8);
}

// INT32_MIN has no positive counterpart in 32 bits, so it becomes INT32_MAX instead of
// overflowing.
int32_t Magnitude(int32_t v)
{
    return v >= 0 ? v : (v == INT32_MIN ? INT32_MAX : -v);
}

// Keeps the divisor in Atan2 from being 0 when both coordinates are 0, without wrapping at the top
// of the range.
int32_t PlusOne(int32_t v)
{
    return v == INT32_MAX ? v : v + 1;
}

// Angle in 1/256 degrees, from -180 to 180. The smaller magnitude is divided by the larger so the
// ratio stays within the table, and the quadrant decides how the result is mirrored: y = 256, x =
// 0 gives 23040 - T(0).
int32_t Atan2(int32_t y, int32_t x)
{
    const int32_t kDeg90 = 23040, kDeg180 = 46080;
    const int32_t ay = Magnitude(y);
    const int32_t ax = Magnitude(x);
    if (y >= 0) {
        if (x >= 0)
            return ay > ax ? kDeg90 - T(Ratio(ax, ay)) : T(Ratio(ay, PlusOne(ax)));
        return ay > ax ? kDeg90 + T(Ratio(ax, ay)) : kDeg180 - T(Ratio(ay, PlusOne(ax)));
    }
    if (x >= 0)
        return ay > ax ? T(Ratio(ax, ay)) - kDeg90 : -T(Ratio(ay, PlusOne(ax)));
    return ay > ax ? -kDeg90 - T(Ratio(ax, ay)) : T(Ratio(ay, PlusOne(ax))) - kDeg180;
}

// Converting a NaN or an out-of-range value to an integer is undefined in C++, so these cases get
// fixed results: 0 for NaN, the nearest limit for the rest.
int32_t Trunc(double v)
{
    // Only a NaN differs from itself. It would fail both range tests below and reach the cast.
    if (v != v)
        return 0;
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int32_t(v);
}

int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t v = int64_t(a) + b;
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int32_t(v));
}

// Reads a table with one entry per 256 units of p, starting at origin. With origin -512 and p =
// -128, q is 384: halfway between entries 1 and 2. The caller must keep p at or above origin and
// leave one entry beyond the last index.
int32_t Lookup(const int32_t* items, int32_t origin, int32_t p)
{
    const int32_t q = p - origin;
    const int32_t i = q >> 8;
    return items[i] + (((items[i + 1] - items[i]) * (q & 255)) >> 8);
}

// A 16.16 product in two forms that do not round alike, so the switch point matters. The integer
// form drops the low four bits of w: p = 524287 with w = 15 gives 0, while p = 524288 takes the
// double form and gives 120.
int32_t Multiply(int32_t p, int32_t w)
{
    if (p > -524288 && p < 524288)
        return int32_t((int64_t(p) * (w >> 4)) >> 12);
    const double v = double(p) / 65536.0 * double(w);
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

// The weights add up to 256, so opaque white gives 65280, not 65536.
uint32_t Luminance(uint32_t pixel)
{
    const uint32_t b = pixel & 255u, g = (pixel >> 8) & 255u, r = (pixel >> 16) & 255u, a = pixel >> 24;
    uint32_t l = 150u * g + 77u * r + 29u * b;
    // Multiplying by 32897 and shifting by 15 turns the division by 256 into one by 255, nearly
    // enough. White at alpha 128 goes 65280, 32640, 32768. Opaque pixels skip this and its
    // rounding.
    if (a < 255u)
        l = (((l * a) >> 8) * 32897u) >> 15;
    return l;
}

uint32_t Blend(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy)
{
    // Only w11 is rounded and the other weights are derived from it, so the four always add up to
    // 256 and a flat colour stays exact. fx 200 and fy 100 give 78, 122, 22 and 34.
    const uint32_t w11 = (fx * fy) >> 8;
    const uint32_t w00 = 256u - fx - fy + w11, w01 = fx - w11, w10 = fy - w11;
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((p00 >> shift) & 255u) * w00 + ((p01 >> shift) & 255u) * w01 +
                             ((p10 >> shift) & 255u) * w10 + ((p11 >> shift) & 255u) * w11;
        result |= (sum >> 8) << shift;
    }
    return result;
}

// The bilinear read with its edge rule: outside neighbours borrow the nearest inside colour at
// alpha 0, a block wholly outside is transparent black.
uint32_t Bilinear(const PixWorld& image, int32_t v, int32_t h)
{
    // The shift rounds down, so h = -64 gives column -1 with fraction 192: three quarters of the
    // way to column 0.
    const int32_t r0 = v >> 8, r1 = r0 + 1, c0 = h >> 8, c1 = c0 + 1;
    const int32_t rows = image.Height(), columns = image.Width();
    // Returns early only if both rows or both columns are outside. Past this point at least one of
    // the four neighbours is inside, and the branches below rely on that.
    if (c1 < 0 || c0 >= columns || r1 < 0 || r0 >= rows)
        return 0;
    const uint32_t fx = uint32_t(h) & 255u, fy = uint32_t(v) & 255u;
    auto at = [&](int32_t r, int32_t c) { return image.PixelRow(r)[c]; };
    auto clear = [](uint32_t p) { return p & 0x00FFFFFFu; };
    if (r0 >= 0 && r1 < rows && c0 >= 0 && c1 < columns)
        return Blend(at(r0, c0), at(r0, c1), at(r1, c0), at(r1, c1), fx, fy);
    uint32_t p00, p01, p10, p11;
    // The column cases come first and also settle the corners. At the top left only p11 is a real
    // pixel; p01, p00 and p10 all take its colour at alpha 0.
    if (c0 < 0) {
        p01 = r0 >= 0 ? at(r0, c1) : clear(at(r1, c1));
        p11 = r1 < rows ? at(r1, c1) : clear(p01);
        p00 = clear(p01);
        p10 = clear(p11);
    } else if (c1 >= columns) {
        p00 = r0 >= 0 ? at(r0, c0) : clear(at(r1, c0));
        p10 = r1 < rows ? at(r1, c0) : clear(p00);
        p01 = clear(p00);
        p11 = clear(p10);
    } else if (r0 < 0) {
        // Here both columns are inside and only the upper row is missing.
        p10 = at(r1, c0);
        p11 = at(r1, c1);
        p00 = clear(p10);
        p01 = clear(p11);
    } else {
        // The last case left: the lower row is past the bottom, so the upper one lends its
        // colours.
        p00 = at(r0, c0);
        p01 = at(r0, c1);
        p10 = clear(p00);
        p11 = clear(p01);
    }
    return Blend(p00, p01, p10, p11, fx, fy);
}

// Projects an image position onto the pattern. The along sum gives the pattern row through a
// table; the across difference, scaled first by depth and then by that row's own scale, gives the
// pattern column.
uint32_t SamplePattern(const SpotLight& l, int32_t row, int32_t c)
{
    const int32_t across = l.acrossRow[row] - l.acrossColumn[c];
    const int32_t depth = l.depthColumn[c] + l.depthRow[row];
    const int32_t along = l.alongColumn[c] + l.alongRow[row];
    const int32_t pr = SaturatingAdd(l.patternCentreRow, -Lookup(l.alongTable.table.items, l.alongTable.origin, along));
    // Beyond the projected rows the pattern is opaque black, while a miss in the sampling below is
    // transparent black. Both have luminance 0, but the direct comparison of pattern rows tells
    // them apart.
    if (pr <= 0 || pr >= l.patternRowLimit)
        return 0xFF000000u;
    const int32_t w = Lookup(l.depthTable.table.items, l.depthTable.origin, depth);
    const int32_t s = Multiply(across, w);
    const int32_t u = Lookup(l.patternRowScale->items, 0, pr);
    const int32_t pc = SaturatingAdd(l.patternCentreColumn, Multiply(s, u));
    if (l.samplingMode == 2) {
        // Division truncates towards zero, so pc from -255 to -1 still reads column 0, where a
        // shift would give -1.
        const int32_t i = pr / 256, j = pc / 256;
        // The row limit can lie past the bottom of the pattern, so the row needs its own test. It
        // cannot be negative, as pr is above 0 here.
        if (i < l.pattern->Height() && j >= 0 && j < l.pattern->Width())
            return l.pattern->PixelRow(i)[j];
        return 0;
    }
    return Bilinear(*l.pattern, pr, pc);
}

// What stays the same along one row: 16 times the squared row distance to the light, the row
// offset from the ellipse centre in 24.8 and its square in pixels, and the first column's offset
// in 24.8.
struct Row {
    int32_t row, rowDistance16, dy8;
    float dy2;
    int32_t dx8;
};

int32_t PlainValue(const FalloffCurve& f, float rho)
{
    if (rho <= f.knee) {
        const float d = rho - f.m;
        // The parabola's drop is truncated before the subtraction, and that order shows in the
        // last bit: a drop of 0.5 leaves 65536, while truncating the difference would give 65535.
        return 65536 - Trunc(f.k * (d * d) * 65536.0f);
    }
    return Trunc((1.0f - rho) * f.s * 65536.0f);
}

// Stays in floating point with the amplitude folded in; Falloff truncates the result itself.
float ScaledValue(const FalloffCurve& f, float rho)
{
    if (rho <= f.knee) {
        const float d = rho - f.m;
        return (1.0f - f.k * (d * d)) * f.amplitude * 65536.0f;
    }
    return (1.0f - rho) * f.amplitudeSlope * 65536.0f;
}

// Returns the light's share at a column, 65536 being full. The angle to the ellipse's axis gives
// the edge's distance in that direction, and rho is the pixel's distance as a fraction of it. With
// semi-axes 2 and 1 and their product 2, a sine of 0 gives R = 1 and an edge at 2.
int32_t Falloff(const SpotLight& l, int32_t c, int32_t dx8, const Row& t)
{
    const float dist = std::sqrt(l.secondSquared[c] + t.dy2);
    const int32_t phi = Atan2(t.dy8, dx8) - l.direction24;
    const float sine = float(SineDegrees8(phi)) * (1.0f / 65536.0f);
    const float cosine = float(CosineDegrees8(phi)) * (1.0f / 65536.0f);
    const float R = std::sqrt(l.majorSquared * (sine * sine) + l.minorSquared * (cosine * cosine));
    const float edge = l.axesProduct / R;
    const float rho = dist / edge;
    // Written as a negation so that a NaN rho also counts as outside.
    if (!(rho < 1.0f))
        return 0;
    if (!l.ring) {
        if (rho < l.hotSpot)
            return 65536;
        if (!l.twoProfiles)
            return PlainValue(l.profileA, rho);
        // In the outer zone the two profiles are truncated separately and then added, as 0.6 and
        // 0.6 give 0 this way but 1 if added first.
        if (1.0f - rho <= l.blendZone)
            return Trunc(ScaledValue(l.profileA, rho)) + Trunc(ScaledValue(l.profileB, rho));
        return Trunc(ScaledValue(l.profileB, rho)) + l.innerLevel;
    }
    if (rho < l.ringInner)
        return 0;
    // Runs the curve backwards to make the inner flank rise. With ringInner 0.25, rho 0.25 looks
    // up 1.0 and rho 0.5 looks up 0.75.
    if (rho <= l.ringRiseEnd)
        return PlainValue(l.profileB, 1.0f + l.ringInner - rho);
    if (rho < l.ringPlateauEnd)
        return 65536;
    return PlainValue(l.profileA, rho);
}

int32_t Attenuation(const SpotLight& l, int32_t c, const Row& t)
{
    // The three unsigned 32-bit terms can pass 32 bits together, so they are added in 64 and then
    // capped.
    uint64_t q = uint64_t(uint32_t(t.rowDistance16)) + uint32_t(l.columnLightDistance[c]) + uint32_t(l.heightTerm);
    q = std::min<uint64_t>(q, UINT32_MAX);
    // The sum is 16 times a squared distance, so its root is 4 times the distance and the shift
    // makes it 24.8: 10 pixels give 1600, 40, then 2560.
    const int32_t distance = int32_t(uint32_t(std::sqrt(double(q)))) << 6;
    // An intensity of 32768 leaves the quotient as it is. The product is formed in 64 bits, and
    // narrowing it may wrap for large intensities; the fast rows must wrap the same way.
    return int32_t((int64_t(FixedDivide(l.distanceScale, distance)) * l.intensity) >> 15);
}

int32_t Value(const SpotLight& l, int32_t c, int32_t F, const Row& t, bool modulated)
{
    const int64_t base = Attenuation(l, c, t);
    if (!modulated)
        return int32_t((base * F) >> 16);
    const uint32_t L = Luminance(SamplePattern(l, t.row, c));
    // For F up to 65536 the unsigned product fits: 65536 x 65280 is just below 2^32. The signed
    // base stays outside it, so a negative intensity still gives a negative value.
    return int32_t((base * int64_t((uint32_t(F) * L) >> 16)) >> 16);
}

// Works inwards from both ends until each side meets full light, then fills the stretch between
// without computing any falloff. That stretch is taken as full throughout, so the result depends
// on this order and not on each column alone.
void FillSpan(const SpotLight& l, int32_t* buffer, int32_t first, int32_t end, const Row& t, bool modulated)
{
    // Unsigned arithmetic lets the offset wrap instead of overflowing.
    auto dx8 = [&](int32_t c) { return int32_t(uint32_t(t.dx8) + 256u * uint32_t(c - first)); };
    int32_t forwardStop = -1;
    for (int32_t c = first; c < end; ++c) {
        const int32_t F = Falloff(l, c, dx8(c), t);
        buffer[c] = F == 0 ? 0 : Value(l, c, F, t, modulated);
        if (F == 65536) {
            forwardStop = c;
            break;
        }
    }
    // No column reached full light, so the first pass has already written the whole span.
    if (forwardStop < 0)
        return;
    // If the backward pass finds no full column, the last loop rewrites this one column with the
    // same value.
    int32_t backwardStop = forwardStop;
    for (int32_t c = end - 1; c > forwardStop; --c) {
        const int32_t F = Falloff(l, c, dx8(c), t);
        buffer[c] = F == 0 ? 0 : Value(l, c, F, t, modulated);
        if (F == 65536) {
            backwardStop = c;
            break;
        }
    }
    for (int32_t c = forwardStop; c <= backwardStop; ++c) {
        const int64_t base = Attenuation(l, c, t);
        buffer[c] = modulated ? int32_t((base * Luminance(SamplePattern(l, t.row, c))) >> 16) : int32_t(base);
    }
}

// Goes inwards from each end, over the ring's band, until the falloff drops back to 0, and then
// clears everything between the two stops as the hole.
void FillSpanRing(const SpotLight& l, int32_t* buffer, int32_t first, int32_t end, const Row& t, bool modulated)
{
    auto pass = [&](int32_t from, int32_t to, int32_t step) -> int32_t {
        bool lit = false;
        for (int32_t c = from; c != to; c += step) {
            const int32_t F = Falloff(l, c, int32_t(uint32_t(t.dx8) + 256u * uint32_t(c - first)), t);
            // Zeros before the band do not end the pass; only a zero after something lit does.
            if (F == 0 && lit) {
                // With a pattern the stopping column keeps its old content here; the clearing loop
                // at the end covers it, since it includes both stops.
                if (!modulated)
                    buffer[c] = 0;
                return c;
            }
            const int32_t v = F == 0 ? 0 : Value(l, c, F, t, modulated);
            buffer[c] = v;
            // A plain light counts as lit only once the final value is nonzero: base 100 with F
            // 300 gives 30000 >> 16 = 0 and does not count. With a pattern the falloff alone
            // decides, so dark pattern pixels do not matter.
            lit = lit || (modulated ? F != 0 : v != 0);
        }
        return -1;
    };
    const int32_t forwardStop = pass(first, end, 1);
    if (forwardStop < 0)
        return;
    // The bound is one below forwardStop so that this column is visited too. The backward stop can
    // therefore never lie left of the forward one.
    int32_t backwardStop = pass(end - 1, forwardStop - 1, -1);
    if (backwardStop < 0)
        backwardStop = forwardStop;
    for (int32_t c = forwardStop; c <= backwardStop; ++c)
        buffer[c] = 0;
}

void FillRow(const SpotLight& l, int32_t row, int32_t* buffer)
{
    // Rows outside the image, like empty spans below, leave the buffer exactly as it was.
    if (row < 0 || row >= l.rows)
        return;
    const int32_t s = l.spanStart[row], e = l.spanEnd[row];
    if (e <= s)
        return;
    // Field rendering doubles vertical distances: two rows from the light count as 4 pixels, so
    // the row term is 256 instead of 64.
    const float scale = l.fieldRendering ? 2.0f : 1.0f;
    // Distance to the light drives the attenuation, distance to the ellipse centre the falloff;
    // the two centres generally differ.
    const float dyL = (float(row) - l.lightRow) * scale;
    const float dyE = (float(row) - l.centreFirst) * scale;
    const Row t{row, Trunc(16.0f * (dyL * dyL)), Trunc(256.0f * dyE), dyE * dyE,
                Trunc(256.0f * (float(s) - l.centreSecond))};
    const bool modulated = l.lightKind == 3;
    if (l.ring)
        FillSpanRing(l, buffer, s, e, t, modulated);
    else
        FillSpan(l, buffer, s, e, t, modulated);
}

}  // namespace slow

// A random pattern and the tables projecting it, every coordinate of the image covered.
struct RandomPattern {
    // distant: across coordinates of thousands of pixels under a small depth scale, so that the
    // fixed multiply takes its floating-point form and still lands on the pattern. straight: the
    // along coordinate the same on every row, and mostly the depth and across ones the same on every
    // column, as a pattern thrown straight down gives them.
    RandomPattern(std::mt19937& random, int32_t rows, int32_t columns, bool distant, bool straight = false)
    {
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        const int width = 1 + int(random() % 40), height = 1 + int(random() % 30);
        image = effect_test::RandomWorld(width, height, random());
        // Mostly opaque, so that the luminance is not all scaled away.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (random() % 3 != 0)
                    image->PixelRow(y)[x] |= 0xFF000000u;
        auto term = [&](float spread) {
            return LinearTerm{(unit(random) - 0.5f) * spread, (unit(random) - 0.5f) * spread / 40.0f};
        };
        // The settings hold bare pointers into this object, so it must stay in place and outlive
        // whatever uses them.
        settings.pattern = image.get();
        settings.samplingMode = uint8_t(1 + random() % 2);
        settings.centreRow = int32_t(unit(random) * float(height) * 256.0f);
        settings.centreColumn = int32_t(unit(random) * float(width) * 256.0f) - 64;
        // Falls up to 100 units either side of the pattern's bottom edge, so that both the row
        // limit and the pattern height get to reject samples.
        settings.rowLimit = height * 256 + int32_t(random() % 200) - 100;
        settings.rowLimit = std::max(settings.rowLimit, 1);
        settings.alongColumn = term(40.0f);
        settings.alongRow = term(40.0f);
        settings.acrossColumn = term(distant ? 12000.0f : 60.0f);
        settings.acrossRow = term(distant ? 12000.0f : 60.0f);
        settings.depthColumn = term(20.0f);
        settings.depthRow = term(20.0f);
        if (straight) {
            settings.alongRow.step = 0.0f;
            if (random() % 4 != 0)
                settings.depthColumn.step = 0.0f;
            if (random() % 4 != 0)
                settings.acrossColumn.step = 0.0f;
        }
        along = Covering(random, settings.alongColumn, columns, settings.alongRow, rows, -float(height) * 0.7f,
                         float(height) * 0.7f, &settings.along);
        const float depthScale = distant ? 0.0003f : 1.0f;
        // The bounds are 16.16 scales divided by 256, because Covering multiplies by 256: 0.2
        // becomes 51.2 and then 13107.
        depth = Covering(random, settings.depthColumn, columns, settings.depthRow, rows,
                         0.2f * depthScale * 65536.0f / 256.0f, 3.0f * depthScale * 65536.0f / 256.0f, &settings.depth);
        // The last row looked up is rowLimit - 1, and interpolation reads one entry more. A limit
        // of 356 needs entries 0 to 2.
        const int32_t scales = ((settings.rowLimit - 1) >> 8) + 2;
        rowScale.Allocate(scales);
        for (int i = 0; i < scales + 2; ++i)
            rowScale.items[i] = int32_t((0.3f + 1.5f * unit(random)) * 65536.0f);
        settings.rowScale = &rowScale;
    }
    // The tests declare the pattern before the light, so the light is destroyed first and never
    // outlives this table.
    ~RandomPattern() { rowScale.Free(); }

    // Values (24.8, between low and high pixels) over every sum of a column's and a row's term.
    static std::vector<int32_t> Covering(std::mt19937& random, const LinearTerm& a, int32_t countA, const LinearTerm& b,
                                         int32_t countB, float low, float high, SampledTerm* out)
    {
        // A linear term has its extremes at its two ends. The margin of 2 allows for truncating
        // each term separately.
        auto ends = [](const LinearTerm& t, int32_t n, int32_t* lo, int32_t* hi) {
            const int32_t e0 = int32_t(256.0f * t.start), e1 = int32_t(256.0f * (t.start + t.step * float(n - 1)));
            *lo = std::min(e0, e1) - 2;
            *hi = std::max(e0, e1) + 2;
        };
        int32_t loA, hiA, loB, hiB;
        ends(a, countA, &loA, &hiA);
        ends(b, countB, &loB, &hiB);
        // Rounds down to a whole entry and goes one lower. Sums from -300 to 500 give origin -768
        // and 7 entries; the highest read is entry 5.
        const int32_t origin = ((loA + loB) >> 8) * 256 - 256;
        const int32_t count = (hiA + hiB - origin) / 256 + 3;
        std::uniform_real_distribution<float> value(low, high);
        std::vector<int32_t> values(static_cast<size_t>(count));
        for (int32_t& v : values)
            v = int32_t(value(random) * 256.0f);
        *out = SampledTerm{values.data(), count, origin};
        // Moving a vector keeps its storage, so the pointer already stored in out stays valid.
        // Returning a copy would leave it dangling.
        return values;
    }

    std::unique_ptr<PixWorld> image;
    // These own the samples that the settings' along and depth tables point to.
    std::vector<int32_t> along, depth;
    IntBuffer rowScale;
    SpotPatternSettings settings;
};

SpotLightSettings RandomLight(std::mt19937& random, int32_t rows, int32_t columns)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float size = float(std::max(rows, columns));
    SpotLightSettings s;
    s.rows = rows;
    s.columns = columns;
    s.fieldRendering = uint8_t(random() % 4 == 0);
    // Places the light anywhere from half an image before the first row to half an image past the
    // last.
    s.lightRow = (unit(random) * 2.0f - 0.5f) * float(rows);
    s.lightColumn = (unit(random) * 2.0f - 0.5f) * float(columns);
    s.aimRow = unit(random) * float(rows);
    s.aimColumn = unit(random) * float(columns);
    s.height = (0.1f + 2.0f * unit(random)) * size;
    s.coneAngle = 10.0f + 150.0f * unit(random);
    s.distanceScale = int32_t((0.5f + unit(random)) * size * 256.0f);
    s.intensity = 20000 + int32_t(random() % 30000);
    s.hotSpot = unit(random) * 0.6f;
    const float centreA = unit(random) * 0.6f;
    s.profileA = FalloffCurve::Smooth(centreA, centreA + unit(random) * (1.0f - centreA), 0.5f + unit(random));
    const float centreB = unit(random) * 0.6f;
    s.profileB = FalloffCurve::Smooth(centreB, centreB + unit(random) * (1.0f - centreB), 0.5f + unit(random));
    if (random() % 3 == 0) {
        s.twoProfiles = 1;
        s.blendZone = unit(random) * 0.5f;
        s.innerLevel = int32_t(random() % 40000);
    }
    if (random() % 3 == 0) {
        // A light may have both two profiles and a ring; Falloff then follows the ring alone.
        s.ring = 1;
        // Each bound builds on the one before, which keeps them in order and at most 1.0, the edge
        // of the light.
        s.ringInner = unit(random) * 0.4f;
        s.ringRiseEnd = s.ringInner + unit(random) * 0.3f;
        s.ringPlateauEnd = s.ringRiseEnd + unit(random) * 0.3f;
    }
    return s;
}

// Every row of the light, and for a patterned light every pattern row, against the slow copy;
// counts the lit pixels and the pixels compared.
void ExpectRowsEqualTheSlowCopyOnce(const SpotLight& light, int64_t* lit, int64_t* pixels)
{
    const bool modulated = light.lightKind == 3;
    // One guard element on each side. Rows are written from data() + 1, so column c sits at index
    // c + 1.
    std::vector<int32_t> fast(size_t(light.columns) + 2), expected(fast.size());
    // Starts one row above the image and ends one below it, where nothing may be written.
    for (int32_t row = -1; row <= light.rows; ++row) {
        // The filler marks untouched columns, so comparing the whole buffers also proves that both
        // leave the same columns alone.
        std::fill(fast.begin(), fast.end(), 0x5A5A5A5A);
        std::fill(expected.begin(), expected.end(), 0x5A5A5A5A);
        light.FillRow(row, fast.data() + 1);
        slow::FillRow(light, row, expected.data() + 1);
        ASSERT_EQ(expected, fast) << "row " << row;
        for (size_t c = 1; c + 1 < fast.size(); ++c) {
            *lit += fast[c] != 0 && fast[c] != 0x5A5A5A5A;
            ++*pixels;
        }
        if (!modulated || row < 0 || row >= light.rows)
            continue;
        // Filled again so that light values left from the row above cannot pass for pattern
        // pixels.
        std::fill(fast.begin(), fast.end(), 0x5A5A5A5A);
        light.FillPatternRow(fast.data() + 1, row);
        for (int32_t c = light.spanStart[row]; c < light.spanEnd[row]; ++c)
            ASSERT_EQ(slow::SamplePattern(light, row, c), uint32_t(fast[size_t(c) + 1])) << row << ", " << c;
    }
}

void ExpectRowsEqualTheSlowCopy(const SpotLight& light, int64_t* lit, int64_t* pixels)
{
    // Each width the processor has: the four-lane falloff and one-pixel pattern read, and eight lanes.
    for (int32_t lanes : {1, 8}) {
        SCOPED_TRACE(testing::Message() << "lanes " << lanes);
        // The limit outlives this call and affects lights made later. A failed assertion only
        // leaves the helper below, so the limit is still put back at the end.
        SetSpotLightLaneLimitForTest(lanes);
        ExpectRowsEqualTheSlowCopyOnce(light, lit, pixels);
    }
    SetSpotLightLaneLimitForTest(8);
}

}  // namespace

TEST(SpotLightReference, RowsEqualTheSlowCopyOverRandomLightsAndSizes)
{
    TestHost host;
    std::mt19937 random(20261215);
    const struct {
        int32_t rows, columns;
    } sizes[] = {{1, 1}, {1, 37}, {23, 1}, {5, 7}, {17, 33}, {97, 161}, {64, 203}, {3, 720}};
    // Both counts add up over the two lane widths and include the unlit rows above and below each
    // image.
    int64_t lit = 0, pixels = 0;
    for (const auto& size : sizes) {
        for (int round = 0; round < 24; ++round) {
            SCOPED_TRACE(testing::Message() << size.rows << "x" << size.columns << " round " << round);
            SpotLightSettings settings = RandomLight(random, size.rows, size.columns);
            const bool modulated = round % 2 == 1;
            std::unique_ptr<RandomPattern> pattern;
            if (modulated) {
                settings.lightKind = 3;
                // Every other patterned round is a distant one, which sends Multiply into its
                // floating-point form.
                pattern = std::make_unique<RandomPattern>(random, size.rows, size.columns, round % 4 == 3);
            }
            SpotLight light(&host, settings, pattern ? &pattern->settings : nullptr);
            ExpectRowsEqualTheSlowCopy(light, &lit, &pixels);
        }
    }
    // The random lights must light a fair part of what they cover, or the comparison says little.
    EXPECT_GT(lit, pixels / 5);
}

// Patterns whose along coordinate is the same on every row, whose pattern rows the light takes
// once per column, with depth and across terms that vary by column or not.
TEST(SpotLightReference, RowsEqualTheSlowCopyWithPatternsThrownStraight)
{
    TestHost host;
    std::mt19937 random(1512202620);
    const struct {
        int32_t rows, columns;
    } sizes[] = {{1, 37}, {5, 7}, {17, 33}, {97, 161}, {64, 203}, {3, 720}};
    int64_t lit = 0, pixels = 0;
    for (const auto& size : sizes) {
        for (int round = 0; round < 16; ++round) {
            SCOPED_TRACE(testing::Message() << size.rows << "x" << size.columns << " round " << round);
            SpotLightSettings settings = RandomLight(random, size.rows, size.columns);
            settings.lightKind = 3;
            RandomPattern pattern(random, size.rows, size.columns, round % 4 == 3, true);
            SpotLight light(&host, settings, &pattern.settings);
            // Makes sure the light really took the once-per-column path; otherwise the comparison
            // would pass without testing it.
            ASSERT_NE(nullptr, light.patternRowByColumn);
            ExpectRowsEqualTheSlowCopy(light, &lit, &pixels);
        }
    }
    EXPECT_GT(lit, pixels / 5);
}

// Profiles far out of the usual: values past the 32 bits that saturate either way, and a centre
// that is not a number, whose parabola truncates to 0.
TEST(SpotLightReference, RowsEqualTheSlowCopyWithSaturatingAndUndefinedProfiles)
{
    TestHost host;
    std::mt19937 random(15122026);
    int64_t lit = 0, pixels = 0;
    for (int round = 0; round < 48; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int32_t rows = 20 + int32_t(random() % 60), columns = 20 + int32_t(random() % 90);
        SpotLightSettings settings = RandomLight(random, rows, columns);
        for (FalloffCurve* f : {&settings.profileA, &settings.profileB}) {
            // A factor of either sign, up to a million, drives values past both ends of the 32-bit
            // range.
            const float steep = (random() % 2 == 0 ? -1.0f : 1.0f) * float(1 + random() % 1000000);
            if (round % 3 == 0) {
                f->k *= steep;
                f->s *= steep;
                f->amplitude *= steep;
                f->amplitudeSlope *= steep;
            } else if (round % 3 == 1) {
                // The knee stays an ordinary number, so rho still picks its branch as usual and
                // only the parabola turns undefined.
                f->m = std::nanf("");
            }
        }
        // Hot spots and rings from the centre out, so that the parabolas are reached.
        settings.hotSpot = 0.0f;
        std::unique_ptr<RandomPattern> pattern;
        if (round % 2 == 1) {
            settings.lightKind = 3;
            pattern = std::make_unique<RandomPattern>(random, rows, columns, false);
        }
        SpotLight light(&host, settings, pattern ? &pattern->settings : nullptr);
        ExpectRowsEqualTheSlowCopy(light, &lit, &pixels);
    }
    EXPECT_GT(lit, pixels / 5);
}

// Intensities below 0 and up to the 32-bit limit, whose attenuated products are negative or
// wrap when truncated to 32 bits.
TEST(SpotLightReference, RowsEqualTheSlowCopyWithNegativeAndLargeIntensities)
{
    TestHost host;
    std::mt19937 random(31122026);
    // Round parity also decides the pattern, so plain lights get -32768, -20000000 and INT32_MAX,
    // and patterned ones get -1, INT32_MIN and 2^30.
    const int32_t intensities[] = {-32768, -1, -20000000, INT32_MIN, INT32_MAX, 1 << 30};
    int64_t lit = 0, pixels = 0;
    for (int round = 0; round < 24; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const int32_t rows = 20 + int32_t(random() % 40), columns = 40 + int32_t(random() % 90);
        SpotLightSettings settings = RandomLight(random, rows, columns);
        settings.intensity = intensities[round % 6];
        std::unique_ptr<RandomPattern> pattern;
        if (round % 2 == 1) {
            settings.lightKind = 3;
            pattern = std::make_unique<RandomPattern>(random, rows, columns, false);
        }
        SpotLight light(&host, settings, pattern ? &pattern->settings : nullptr);
        ExpectRowsEqualTheSlowCopy(light, &lit, &pixels);
    }
    // Negative values count as lit too, since only 0 and the filler are left out.
    EXPECT_GT(lit, pixels / 5);
}
