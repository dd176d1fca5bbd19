/*
 * Compares the SSE2 and AVX2 column routines with plain scalar arithmetic on random rows from
 * fixed seeds, demanding exactly equal integers. SlowColumn solves one quadratic per column and
 * returns a point with 8 fraction bits. The second test carries such points on through a tilt, an
 * arc sine lookup and an angle wrap to source positions, but only for points whose coordinates are
 * small enough for the short path. The column at the centre is never compared, since its distance
 * of 0 is a divisor. Eight lanes run only where the processor has AVX2.
 */
#include "mapping/TiltedColumnLanes.h"

#include "port/ProcessorFeatures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

int32_t SlowTrunc(float f)
{
    // In double both int32 limits are exact, while a float cannot hold 2147483647.
    const double v = f;
    // Only NaN differs from itself. It has to leave here because it fails both range tests below
    // and would reach the cast, which is undefined for it.
    if (v != v)
        return 0;
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int32_t(v);
}

struct Point {
    int32_t x, y, z;
};

// One column as the tilted rows' column-by-column loop takes it.
Point SlowColumn(const TiltedColumnRow& row, int32_t c)
{
    const float dist = float(c - row.centreColumn);
    // The table index falls as the column rises, and sticks at the ends. With coeffOrigin 10 and
    // centreColumn 50, column 47 reads entry 13, while column 65 would read -5 and reads entry 0.
    const int32_t i = std::min(std::max(row.coeffOrigin - (c - row.centreColumn), 0), row.columns - 1);
    // a, b and eyeExcess are the coefficients of a quadratic in x. Float sums depend on their
    // order, so regrouping the terms can change the last bit and break the exact comparison.
    const float a = row.dy2 * row.tiltCoeff[i] + 1.0f + row.quadCoeff[i] + row.k / (dist * dist);
    const float b = row.linearCoeff[i] - row.k / dist;
    const float disc = b * b - 4.0f * a * row.eyeExcess;
    float x;
    // With no real root, x is taken at the parabola's turning point. A NaN discriminant fails this
    // test, goes through the square root and ends as 0 in SlowTrunc.
    if (disc < 0.0f) {
        x = -b / (2.0f * a);
    } else {
        const float root = float(std::sqrt(double(disc)));
        x = row.insideView ? (-b - root) / (2.0f * a) : (-b + root) / (2.0f * a);
    }
    // With x = 3, dist = 6, dy = 4 and eyeDistance = 100, y is 256 * 12 / 6 = 512 and z is 256 *
    // 0.5 * 100 = 12800.
    return {SlowTrunc(256.0f * x), SlowTrunc(256.0f * x * row.dy / dist), SlowTrunc(256.0f * (1.0f - x / dist) * row.eyeDistance)};
}

}  // namespace

// Random rows, both widths, against the column-by-column loop: coefficient tables read inside and
// clamped at both ends, roots of both signs and none, the quadratic's leading term at and near 0,
// and values that saturate or give no number.
TEST(TiltedColumnLanes, EveryWidthGivesTheColumnLoopsPoints)
{
    std::mt19937 random(20261216);
    const auto uniform = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float odd[] = {0.0f, -0.0f, 1e-30f, -1.0f, 1e30f, -1e30f, inf, -inf, nan, 3e9f, -3e9f};
    std::vector<int32_t> widths = {4};
    if (ProcessorHasAvx2())
        widths.push_back(8);
    for (int trial = 0; trial < 600; ++trial) {
        const int32_t columns = 8 + int32_t(random() % 200);
        std::vector<float> tilt(static_cast<size_t>(columns)), quad(tilt), linear(tilt);
        const float spread = trial % 3 == 0 ? 1e6f : 4.0f;
        for (int32_t i = 0; i < columns; ++i) {
            tilt[size_t(i)] = uniform(-spread, spread);
            quad[size_t(i)] = uniform(-spread, spread);
            linear[size_t(i)] = uniform(-spread, spread);
            if (random() % 16 == 0)
                (random() % 2 ? quad : linear)[size_t(i)] = odd[random() % (sizeof odd / sizeof odd[0])];
        }
        // The row points into the vectors, so they must not be resized while it is in use. Entries
        // changed further down still reach the routines.
        TiltedColumnRow row;
        row.tiltCoeff = tilt.data();
        row.quadCoeff = quad.data();
        row.linearCoeff = linear.data();
        row.columns = columns;
        // The centre may lie up to 20 columns outside the tables on either side, and coeffOrigin
        // up to 10, so clamping can already apply beside the centre.
        row.centreColumn = int32_t(random() % uint32_t(columns + 40)) - 20;
        row.coeffOrigin = int32_t(random() % uint32_t(columns + 20)) - 10;
        row.dy = float(int32_t(random() % 1000) - 500);
        row.dy2 = row.dy * row.dy;
        row.k = uniform(-2000, 2000);
        row.eyeExcess = uniform(-50, 50);
        row.eyeDistance = uniform(1, 3000);
        row.insideView = random() % 2 == 0;
        if (trial % 7 == 0)
            row.k = odd[random() % (sizeof odd / sizeof odd[0])];
        if (trial % 11 == 0) {
            // The leading term cancelled: a = 0 gives infinite or no roots.
            tilt[size_t(std::clamp(row.coeffOrigin, 0, columns - 1))] = 0.0f;
            row.k = 0.0f;
            std::fill(quad.begin(), quad.end(), -1.0f);
        }
        for (int32_t lanes : widths) {
            // A stretch from a column left of the tables' reach to one past the centre's left.
            const int32_t first = row.centreColumn - 260 + int32_t(random() % 64);
            // The stretch ends between 5 columns left of the centre and 58 right of it, so it
            // often contains the centre and distances of both signs.
            const int32_t count = 256;
            std::vector<int32_t> x(count), y(count), z(count);
            if (lanes == 8)
                TiltedColumnsAvx2(row, first, count, x.data(), y.data(), z.data());
            else
                TiltedColumnsSse2(row, first, count, x.data(), y.data(), z.data());
            for (int32_t n = 0; n < count; ++n) {
                const int32_t c = first + n;
                if (c == row.centreColumn)
                    continue;
                const Point want = SlowColumn(row, c);
                ASSERT_EQ(want.x, x[size_t(n)]) << "lanes " << lanes << " trial " << trial << " column " << c;
                ASSERT_EQ(want.y, y[size_t(n)]) << "lanes " << lanes << " trial " << trial << " column " << c;
                ASSERT_EQ(want.z, z[size_t(n)]) << "lanes " << lanes << " trial " << trial << " column " << c;
            }
        }
    }
}

namespace {

// The pair writer's short paths point by point, as the tilted rows wrote each pair before the
// lanes.
int32_t SlowMul16(int32_t v, int32_t s)
{
    // Multiplies by a 16.16 factor: 512 by 32768 (one half) is 512 * 2048 >> 12 = 256. For v
    // inside 2^19 and a factor of at most 1.0 the product fits 32 bits; the unsigned multiply
    // makes anything larger wrap instead of being undefined.
    return int32_t(uint32_t(v) * uint32_t(s >> 4)) >> 12;
}

// Looks up the arc sine of x / radius by linear interpolation. The scale shrinks as the radius
// grows, which keeps x * scale below 2^30 for radii under 262144, and the divisor is rounded up so
// that the ratio stays below 65536 in size.
struct SlowArcSin {
    int32_t radius256, scale;
    double inverse;
    const int32_t* table;

    SlowArcSin(int32_t b, const int32_t* t) : radius256(b), table(t)
    {
        int32_t divisor;
        if (b < 16384) {
            scale = 65536;
            divisor = b;
        } else if (b < 65536) {
            scale = 16384;
            divisor = (b + 3) >> 2;
        } else {
            scale = 4096;
            divisor = (b + 15) >> 4;
        }
        inverse = 1.0 / double(divisor);
    }

    int32_t Of(int32_t x, int32_t halfPi) const
    {
        if (x >= radius256)
            return halfPi;
        if (x <= -radius256)
            return -halfPi;
        const double p = double(x * scale) * inverse;
        // The reciprocal can leave an exact quotient just under its integer, so p is nudged away
        // from zero before truncation. Divisors reach at most 16384 for radii under 262144, so a
        // true fraction lies at least 1/16384 from the next integer and the nudge cannot carry it
        // over.
        const int32_t q = int32_t(p + (p < 0.0 ? -1.0 / 65536.0 : 1.0 / 65536.0));
        // For radius 1024, x = 513 gives q = 32832, so n = 384 and the remainder 64 goes a quarter
        // of the way to entry 385. The early returns keep n within 0 to 511.
        const int32_t n = (q + 65536) >> 8;
        return table[n] + (((table[n + 1] - table[n]) * (q & 255)) >> 8);
    }
};

}  // namespace

// Stretches with pairs against the point-by-point pair writer over random tilts, radii, source
// scales, spins and arc tables: which points keep to the short paths, and their h, source v and
// both source columns.
TEST(TiltedColumnLanes, StretchPairsGiveThePairWritersSourcePoints)
{
    if (!ProcessorHasAvx2())
        GTEST_SKIP() << "no AVX2 on this processor";
    const int32_t pi = 205887, twoPi = 411774, halfPi = 102943;
    std::mt19937 random(20261217);
    const auto uniform = [&random](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    const auto between = [&random](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(random);
    };
    std::vector<int32_t> table(514);
    int32_t shortSeen = 0, longSeen = 0;
    for (int trial = 0; trial < 400; ++trial) {
        for (int32_t& t : table)
            t = between(-halfPi, halfPi);  // arc sines, as the real table holds
        const int32_t columns = 64 + between(0, 300);
        std::vector<float> tilt(static_cast<size_t>(columns)), quad(tilt), linear(tilt);
        for (int32_t i = 0; i < columns; ++i) {
            tilt[size_t(i)] = uniform(-2, 2);
            quad[size_t(i)] = uniform(-2, 2);
            linear[size_t(i)] = uniform(-2, 2);
        }
        TiltedColumnRow row;
        row.tiltCoeff = tilt.data();
        row.quadCoeff = quad.data();
        row.linearCoeff = linear.data();
        row.columns = columns;
        row.centreColumn = between(0, columns);
        row.coeffOrigin = between(0, columns - 1);
        row.dy = float(between(-300, 300));
        row.dy2 = row.dy * row.dy;
        row.k = uniform(-500, 500);
        row.eyeExcess = uniform(-20, 20);
        row.eyeDistance = uniform(1, 2500);
        row.insideView = random() % 2 == 0;
        const int32_t sin16 = between(-65536, 65536), cos16 = between(-65536, 65536);
        // Radii at the scale of the points half the time, so that some points lie at or past the rim.
        const SlowArcSin arcSin(between(1, trial % 2 == 0 ? 4096 : 262143), table.data());
        // Values are matched by position. Sine and cosine go in already shifted right by 4, as
        // SlowMul16 does to its own factor.
        TiltedPairRow pairs = {sin16 >> 4, cos16 >> 4, between(-200000, 200000), between(-40000, 40000),
                               between(-100000, 100000), arcSin.radius256, arcSin.scale, arcSin.inverse,
                               table.data(), between(0, 3 * pi), between(-100000, 100000), between(0, 32767),
                               pi, twoPi, halfPi};
        const int32_t count = TiltedStretch::kColumns;
        const int32_t first = row.centreColumn - between(8, 200);
        TiltedStretch got;
        TiltedStretchAvx2(row, &pairs, first, count, &got);
        const auto sourceU = [&pairs, pi, twoPi](int32_t a) {
            a += pairs.angleOffset;
            // Whole turns come off only from above: 500000 becomes 88226, and exactly pi stays.
            while (a > pi)
                a -= twoPi;
            return pairs.uOrigin + (int32_t(uint32_t(pairs.uScale) * uint32_t(a >> 4)) >> 8);
        };
        for (int32_t n = 0; n < count; ++n) {
            const int32_t c = first + n;
            if (c == row.centreColumn)
                continue;
            const Point p = SlowColumn(row, c);
            ASSERT_EQ(p.x, got.x[n]) << "trial " << trial << " column " << c;
            ASSERT_EQ(p.y, got.y[n]) << "trial " << trial << " column " << c;
            ASSERT_EQ(p.z, got.z[n]) << "trial " << trial << " column " << c;
            // Inside 2^19 the products with sine and cosine fit 32 bits. x needs no such limit,
            // because the arc sine returns early at or past the rim.
            const bool within = p.y > -524288 && p.y < 524288 && p.z > -524288 && p.z < 524288;
            const int32_t h = within ? SlowMul16(p.z, sin16) + SlowMul16(p.y, cos16) : 0;
            const int32_t a = h - pairs.vOffset256;
            const bool short_ = within && a > -262144 && a < 262144;
            ASSERT_EQ(short_ ? -1 : 0, got.shortPath[n]) << "trial " << trial << " column " << c;
            // For a long-path point only the mask is compared, not h, v or the source columns.
            if (!short_) {
                ++longSeen;
                continue;
            }
            ++shortSeen;
            const bool behind = SlowMul16(p.z, cos16) - SlowMul16(p.y, sin16) < 0;
            const int32_t theta = arcSin.Of(p.x, halfPi);
            ASSERT_EQ(h, got.h[n]) << "trial " << trial << " column " << c;
            ASSERT_EQ(pairs.vOrigin + (int32_t(uint32_t(a >> 4) * uint32_t(pairs.vStep4096)) >> 8), got.v[n])
                << "trial " << trial << " column " << c;
            // Negating x negates theta, so one lookup serves both columns of a pair. Behind, theta
            // = 102943 gives 102944 for the point and 308830 for its mirror, which wraps to
            // -102944 if the offset is 0.
            ASSERT_EQ(sourceU(behind ? pi - theta : theta), got.uOwn[n]) << "trial " << trial << " column " << c;
            ASSERT_EQ(sourceU(behind ? pi + theta : -theta), got.uMirror[n]) << "trial " << trial << " column " << c;
        }
    }
    // Both kinds of point came up, so both were compared.
    EXPECT_GT(shortSeen, 1000);
    EXPECT_GT(longSeen, 100);
}
