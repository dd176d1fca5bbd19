/*
 * Checks the box blur passes against slow reference functions that add up each window afresh, and
 * against cases worked by hand. Outputs near the ends of a line divide by the exact weight
 * present, while interior outputs multiply by a truncated reciprocal, add a bias and shift. A full
 * blur is a row pass into a middle image and then a column pass. The row functions take the
 * destination first, but the column functions take the source first.
 */
#include "imaging/BoxBlur.h"
#include "imaging/BlurLanes.h"

#include "imaging/PixWorld.h"
#include "imaging/ReferenceRandom.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/PixWorldHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using pixworld_test::Pixels;

uint32_t Grey(uint32_t v)
{
    return v | v << 8 | v << 16 | v << 24;
}

std::unique_ptr<PixWorld> Row(const std::vector<uint32_t>& values)
{
    // Rect is filled in the order top, left, bottom, right, so this is one row high. The length
    // passes through int16_t and must not exceed 32767.
    const Rect r{0, 0, 1, int16_t(values.size())};
    auto w = std::make_unique<PixWorld>(&r);
    for (size_t x = 0; x < values.size(); ++x)
        w->PixelRow(0)[x] = Grey(values[x]);
    return w;
}

std::unique_ptr<PixWorld> Column(const std::vector<uint32_t>& values)
{
    const Rect r{0, 0, int16_t(values.size()), 1};
    auto w = std::make_unique<PixWorld>(&r);
    for (size_t y = 0; y < values.size(); ++y)
        w->PixelRow(int(y))[0] = Grey(values[y]);
    return w;
}

// Looks at the low byte only, which is enough for images built from Grey, where all four channels
// are equal.
std::vector<uint32_t> Channel0(const PixWorld& w)
{
    std::vector<uint32_t> out;
    for (uint32_t p : Pixels(w))
        out.push_back(p & 255u);
    return out;
}

std::vector<uint32_t> RowBlur(const std::vector<uint32_t>& values, int radius)
{
    auto source = Row(values), destination = Row(std::vector<uint32_t>(values.size(), 0));
    BoxBlurRows(destination.get(), source.get(), radius);
    return Channel0(*destination);
}

// The rules written out per output, with no running sums: the whole-pixel pass over one line.
std::vector<uint32_t> ReferenceWhole(const std::vector<uint32_t>& p, int r, bool vertical)
{
    const int n = int(p.size());
    r = std::min(r, n / 2);
    // k is cut to a whole number, so a full window of 255 would fall short; the bias restores the
    // missing part. For r = 1, k = 21845 and bias = 255, and 765 * 21845 + 255 is exactly 255 *
    // 65536.
    const int taps = 2 * r + 1, k = 65536 / taps, bias = (65536 - k * taps) * 255;
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) {
        int sum = 0, count = 0;
        for (int j = std::max(0, i - r); j <= std::min(n - 1, i + r); ++j, ++count)
            sum += int(p[size_t(j)]);
        // Output r already has a whole window yet still takes the exact division, and the vertical
        // pass keeps one more output at the far end on that path.
        const bool interior = i > r && i < (vertical ? n - r - 1 : n - r);
        out.push_back(uint32_t(interior ? (sum * k + bias) >> 16 : sum / count));
    }
    return out;
}

// R is the outer radius: the two taps at distance R weigh f, the nearer ones 256. Unlike the
// whole-pixel rule, the interior range is the same for rows and columns.
std::vector<uint32_t> ReferenceWeighted(const std::vector<uint32_t>& p, int R, int f)
{
    const int n = int(p.size());
    R = std::min(R, n / 2);
    // Radius 0 has no neighbours to average, and a one-pixel line ends up here too, as 1 / 2 cuts
    // R to 0.
    if (R < 1)
        return p;
    // The scale is 2^23 and the sums still fit an int: a full window of 255 reaches 255 * 8388608
    // = 2139095040, just below 2147483647.
    const int total = (2 * R - 1) * 256 + 2 * f, k = 8388608 / total, bias = (8388608 - k * total) * 255;
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) {
        int sum = 0, weight = 0;
        for (int j = std::max(0, i - R); j <= std::min(n - 1, i + R); ++j) {
            const int w = std::abs(j - i) < R ? 256 : f;
            sum += w * int(p[size_t(j)]);
            weight += w;
        }
        const bool interior = i > R && i < n - R;
        out.push_back(uint32_t(interior ? (sum * k + bias) >> 23 : sum / weight));
    }
    return out;
}

std::vector<uint32_t> RandomLine(int n, uint32_t seed)
{
    ReferenceRandom random(seed);
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i)
        out.push_back(uint32_t(random.Next()) & 255u);
    return out;
}

}  // namespace

TEST(BoxBlur, WholePixelRowsByHand)
{
    const std::vector<uint32_t> p = {10, 40, 200, 7, 90, 255, 0, 33};
    const std::vector<uint32_t> out = RowBlur(p, 1);
    EXPECT_EQ(out[0], (10u + 40u) / 2);
    // Output 1 takes the exact division in ReferenceWhole, but its sum of 250 gives 83 either way.
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(out[size_t(i)], ((p[size_t(i - 1)] + p[size_t(i)] + p[size_t(i + 1)]) * 21845u + 255u) >> 16) << i;
    EXPECT_EQ(out[7], (0u + 33u) / 2);
    EXPECT_EQ(RowBlur(p, 0), p);
    EXPECT_EQ(RowBlur({77}, 3), std::vector<uint32_t>{77});
}

TEST(BoxBlur, Radius500AndTheFullIntensityBias)
{
    std::vector<uint32_t> out = RowBlur(std::vector<uint32_t>(1100, 0), 500);
    // 1001 taps give k = 65 with a remainder of 471, so the bias is 471 * 255 = 120105. That alone
    // exceeds 65536, and a black interior comes out as 1; the ends, divided exactly, stay 0.
    for (int i = 0; i < 1100; ++i)
        EXPECT_EQ(out[size_t(i)], (i > 500 && i < 600) ? 1u : 0u) << i;
    out = RowBlur(std::vector<uint32_t>(1100, 255), 500);
    EXPECT_EQ(out, std::vector<uint32_t>(1100, 255));
}

TEST(BoxBlur, RadiusIsCutToHalfTheLine)
{
    const std::vector<uint32_t> p = RandomLine(10, 4);
    EXPECT_EQ(RowBlur(p, 7), RowBlur(p, 5));
}

TEST(BoxBlur, FractionalRadiusOneHalfIsExact)
{
    const std::vector<uint32_t> p = RandomLine(9, 21);
    auto source = Row(p), destination = Row(std::vector<uint32_t>(9, 0));
    // Weights 128, 256, 128 total 512, which divides 2^23 evenly, so the bias is 0 and the shift
    // equals plain division.
    BoxBlurRowsWeighted(destination.get(), source.get(), 1, 128);
    const std::vector<uint32_t> out = Channel0(*destination);
    EXPECT_EQ(out[0], (256 * p[0] + 128 * p[1]) / 384);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(out[size_t(i)], (128 * p[size_t(i - 1)] + 256 * p[size_t(i)] + 128 * p[size_t(i + 1)]) / 512) << i;
    EXPECT_EQ(out[8], (128 * p[7] + 256 * p[8]) / 384);

    auto column = Column(p), columnOut = Column(std::vector<uint32_t>(9, 0));
    BoxBlurColumnsWeighted(column.get(), columnOut.get(), 1, 128);
    EXPECT_EQ(Channel0(*columnOut), out);
}

TEST(BoxBlur, VerticalPassDividesRowHeightMinusRadiusMinusOne)
{
    std::vector<uint32_t> p(30, 0);
    // For 21 taps k = 3120 and bias = 4080, so the interior rule gives (20 * 3120 + 4080) >> 16 =
    // 66480 >> 16 = 1, where 20 / 21 is 0.
    p[29] = 20;
    // Output 19's window is rows 9 to 29 (sum 20): exact division gives 0, the interior rule 1.
    EXPECT_EQ(RowBlur(p, 10)[19], 1u);
    auto column = Column(p), out = Column(std::vector<uint32_t>(30, 0));
    BoxBlurColumns(column.get(), out.get(), 10);
    EXPECT_EQ(Channel0(*out)[19], 0u);
    EXPECT_EQ(Channel0(*out), ReferenceWhole(p, 10, true));
}

TEST(BoxBlur, PassesMatchTheRulesOnRandomImages)
{
    struct Case {
        int width, height, radius, fraction;
    };
    // Fraction 0 selects the whole-pixel passes. Some radii exceed half a side: 33x90 with radius
    // 200 is cut to 16 for rows and 45 for columns.
    const Case cases[] = {{37, 23, 0, 0},  {37, 23, 3, 0},   {37, 23, 4, 77},  {64, 9, 1, 255},  {5, 40, 9, 0},
                          {5, 40, 9, 1},   {1, 1, 2, 0},     {2, 1, 1, 128},   {101, 67, 5, 0},  {101, 67, 6, 3},
                          {250, 19, 30, 0}, {19, 250, 30, 0}, {33, 90, 200, 77}, {3, 12, 1, 0},   {12, 3, 2, 90},
                          {48, 40, 127, 0}};
    for (int32_t lanes : {8, 4}) {
        SetBlurLaneLimitForTest(lanes);
        for (const Case& c : cases) {
            for (bool bottomUp : {true, false}) {
                ReferenceRandom random(uint32_t(c.width * 131 + c.radius));
                const Rect r = pixworld_test::Frame(c.width, c.height, bottomUp);
                PixWorld source(&r), across(&r), down(&r);
                for (int y = 0; y < c.height; ++y)
                    for (int x = 0; x < c.width; ++x) {
                        const uint32_t alpha = (x + y) % 3 == 0 ? 0u : (x + y) % 3 == 1 ? 255u : 0u;
                        const uint32_t bits = uint32_t(random.Next()) << 17 ^ uint32_t(random.Next());
                        // Where x * y is a multiple of 5, alpha is exactly 0 or 255 over random
                        // colour. The references treat each channel on its own, so colour under
                        // zero alpha must be averaged like any other.
                        source.PixelRow(y)[x] = (x * y) % 5 == 0 ? (bits & 0x00FFFFFFu) | alpha << 24 : bits;
                    }
                if (c.fraction == 0) {
                    BoxBlurRows(&across, &source, c.radius);
                    BoxBlurColumns(&across, &down, c.radius);
                } else {
                    BoxBlurRowsWeighted(&across, &source, c.radius, c.fraction);
                    BoxBlurColumnsWeighted(&across, &down, c.radius, c.fraction);
                }
                for (int channel = 0; channel < 4; ++channel) {
                    auto line = [&](const PixWorld& w, bool columns, int index) {
                        std::vector<uint32_t> v;
                        for (int i = 0; i < (columns ? c.height : c.width); ++i)
                            v.push_back((columns ? w.PixelRow(i)[index] : w.PixelRow(index)[i]) >> (8 * channel) &
                                        255u);
                        return v;
                    };
                    for (int y = 0; y < c.height; ++y) {
                        const auto in = line(source, false, y);
                        const auto expected = c.fraction == 0 ? ReferenceWhole(in, c.radius, false)
                                                              : ReferenceWeighted(in, c.radius, c.fraction);
                        ASSERT_EQ(line(across, false, y), expected)
                            << c.width << "x" << c.height << " row " << y << " lanes " << lanes;
                    }
                    for (int x = 0; x < c.width; ++x) {
                        // The column pass is judged on what the row pass really produced, since
                        // that is the image it was given.
                        const auto in = line(across, true, x);
                        const auto expected = c.fraction == 0 ? ReferenceWhole(in, c.radius, true)
                                                              : ReferenceWeighted(in, c.radius, c.fraction);
                        ASSERT_EQ(line(down, true, x), expected)
                            << c.width << "x" << c.height << " column " << x << " lanes " << lanes;
                    }
                }
            }
        }
    }
    // The limit outlives the loop, so it is set to 8 again for whatever runs next.
    SetBlurLaneLimitForTest(8);
}

// A flat image must come through each pass unchanged, so a foreign value mixed into a window could
// show in the result. At these small radii the bias is too small to lift a flat value by one, as
// it does at radius 500.
TEST(BoxBlur, ReadsNothingOutsideGuardedImages)
{
    for (bool bottomUp : {true, false}) {
        GuardedWorld source(13, 11, bottomUp), middle(13, 11, bottomUp, kGuardBefore), out(13, 11, bottomUp);
        pixworld_test::Fill(source.World(), 0x80402010u);
        BoxBlurRowsWeighted(&middle.World(), &source.World(), 4, 100);
        BoxBlurColumnsWeighted(&middle.World(), &out.World(), 4, 100);
        // The finished image goes back in as the source and middle is overwritten, so the
        // whole-pixel passes run on the weighted result.
        BoxBlurRows(&middle.World(), &out.World(), 6);
        BoxBlurColumns(&middle.World(), &out.World(), 6);
        BoxBlurColumn(&middle.World(), &out.World(), 6, 12);
        EXPECT_EQ(Pixels(out.World()), std::vector<uint32_t>(13 * 11, 0x80402010u));
    }
}
