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
    const double v = f;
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
    const int32_t i = std::min(std::max(row.coeffOrigin - (c - row.centreColumn), 0), row.columns - 1);
    const float a = row.dy2 * row.tiltCoeff[i] + 1.0f + row.quadCoeff[i] + row.k / (dist * dist);
    const float b = row.linearCoeff[i] - row.k / dist;
    const float disc = b * b - 4.0f * a * row.eyeExcess;
    float x;
    if (disc < 0.0f) {
        x = -b / (2.0f * a);
    } else {
        const float root = float(std::sqrt(double(disc)));
        x = row.insideView ? (-b - root) / (2.0f * a) : (-b + root) / (2.0f * a);
    }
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
        TiltedColumnRow row;
        row.tiltCoeff = tilt.data();
        row.quadCoeff = quad.data();
        row.linearCoeff = linear.data();
        row.columns = columns;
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
