// The quad area sampler against the coverage arithmetic worked by hand.
#include "effects/shared/QuadSampler.h"
#include "imaging/NormalizeSample.h"
#include "imaging/PixWorld.h"
#include "tests/effects/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A worker's scratch over the source, as the row-worker set-up makes it.
struct Scratch {
    explicit Scratch(PixWorld& source)
    {
        s.SetUp(&source, &source, source.Width());
        const int n = source.Width() + 1;
        s.insideFlagsA = new uint8_t[n];
        s.insideFlagsB = new uint8_t[n];
        s.columnMin = new int32_t[n];
        s.columnMax = new int32_t[n];
        s.ok = 1;
    }
    SamplerScratch s;
};

uint32_t Grey(uint32_t v, uint32_t alpha = 255)
{
    return alpha << 24 | v << 16 | v << 8 | v;
}

std::vector<MappedPoint> Row(int width, int y, int dv = 0, int dh = 0)
{
    std::vector<MappedPoint> r(size_t(width) + 1);
    for (int x = 0; x <= width; ++x)
        r[size_t(x)] = MappedPoint{y * 256 + dv, x * 256 + dh};
    return r;
}

// The box average straight from the coverage rule: every source pixel's weight along each axis,
// rows summed in 64 bits and weighted by (sum x w) >> 8, then NormalizeSample of the imaging core.
uint32_t SlowBoxAverage(const PixWorld& source, int32_t left, int32_t width, int32_t top, int32_t height)
{
    auto weight = [](int32_t p, int32_t e, int32_t k) {
        const int32_t k0 = p >> 8, k1 = (p + e) >> 8;
        if (k0 == k1)
            return ((p + e) & 255) - (p & 255);
        if (k == k0)
            return 256 - (p & 255);
        if (k == k1)
            return (p + e) & 255;
        return 256;
    };
    uint32_t total[4] = {0, 0, 0, 0};
    for (int32_t r = top >> 8; r <= (top + height) >> 8; ++r) {
        uint64_t sums[4] = {0, 0, 0, 0};
        for (int32_t c = left >> 8; c <= (left + width) >> 8; ++c)
            for (int k = 0; k < 4; ++k)
                sums[k] += uint64_t((source.PixelRow(r)[c] >> (8 * k)) & 255u) * uint64_t(weight(left, width, c));
        const int32_t w = weight(top, height, r);
        for (int k = 0; k < 4; ++k)
            total[k] += uint32_t(w == 256 ? sums[k] : (sums[k] * uint64_t(w)) >> 8);
    }
    uint32_t out = 0;
    NormalizeSample(&out, total, uint32_t(width) * uint32_t(height));
    return out;
}

}  // namespace

TEST(QuadSampler, BoxAveragesMatchTheSlowReference)
{
    auto source = effect_test::RandomWorld(300, 120, 23);
    for (int x = 0; x < 40; ++x)
        source->PixelRow(7)[x] = 0xFFFFFFFFu;  // saturated runs
    Scratch scratch(*source);
    ReferenceRandom random(31);
    auto next = [&random] { return int32_t(random.Next()) << 15 | random.Next(); };
    for (int i = 0; i < 20000; ++i) {
        // Mostly boxes of a few pixels, now and then wide ones (up to 290 x 110 pixels).
        const int32_t span = (i % 50 == 0) ? 290 * 256 : (i % 7 == 0 ? 40 * 256 : 3 * 256);
        const int32_t width = next() % span + 1, height = next() % std::min(span, 110 * 256) + 1;
        const int32_t left = next() % (300 * 256 - width), top = next() % (120 * 256 - height);
        uint32_t out = 0;
        AccumulateQuadArea(&scratch.s, left, width, top, height, &out);
        ASSERT_EQ(SlowBoxAverage(*source, left, width, top, height), out)
            << left << "+" << width << ", " << top << "+" << height;
    }
}

TEST(QuadSampler, IdentityRowsReproduceTheSourceByteForByte)
{
    for (bool bottomUp : {true, false}) {
        auto source = effect_test::RandomWorld(37, 23, 5, bottomUp);
        source->PixelRow(3)[4] = 0xFFFFFFFFu;  // 255 stays 255
        Scratch scratch(*source);
        std::vector<uint32_t> out(37);
        for (int y = 0; y < 23; ++y) {
            const auto a = Row(37, y), b = Row(37, y + 1);
            if (y == 0)
                SampleQuadRow(&scratch.s, a.data(), b.data(), out.data(), y, 0, 37);
            else
                SampleQuadRowCached(&scratch.s, a.data(), b.data(), out.data(), y, 0, 37);
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(source->PixelRow(y)[x], out[size_t(x)]) << "row " << y << " column " << x;
        }
    }
}

TEST(QuadSampler, QuadsOutsideAndHalfOutside)
{
    auto source = pixworld_test::FilledWorld(8, 4, Grey(90, 200));
    Scratch scratch(*source);
    uint32_t out = 1;
    // Wholly outside: transparent black, alpha included.
    SampleEdgeQuad(&scratch.s, &out, {-600, -600}, {-600, -300}, {-300, -600}, {-300, -300}, &scratch.s.columnMin[0],
                   &scratch.s.columnMax[0]);
    EXPECT_EQ(0u, out);
    const MappedPoint away[2] = {{5000, 5000}, {5000, 5300}};
    const MappedPoint awayBelow[2] = {{5300, 5000}, {5300, 5300}};
    SampleQuadRow(&scratch.s, away, awayBelow, &out, 0, 0, 1);
    EXPECT_EQ(0u, out);

    // A two-pixel quad over the last column and beyond the right border: the covered colour, and
    // alpha 200 x 65536 / ((512 x 256 x 255) >> 8) = 100.39 over the whole box.
    const MappedPoint upper[2] = {{256, 7 * 256}, {256, 9 * 256}};
    const MappedPoint lower[2] = {{512, 7 * 256}, {512, 9 * 256}};
    SampleQuadRow(&scratch.s, upper, lower, &out, 1, 0, 1);
    EXPECT_EQ(Grey(90, 100), out);
}

TEST(QuadSampler, BoxAverageAndWidening)
{
    // Two columns of 100 and 200 under a box half over each: 128 (100 + 200) x 256 / 65280 = 150.59.
    const Rect r = pixworld_test::Frame(2, 2);
    PixWorld source(&r);
    for (int y = 0; y < 2; ++y) {
        source.PixelRow(y)[0] = Grey(100);
        source.PixelRow(y)[1] = Grey(200);
    }
    Scratch scratch(source);
    uint32_t out = 0;
    AccumulateQuadArea(&scratch.s, 128, 256, 0, 256, &out);
    EXPECT_EQ(Grey(150), out);

    // A box 100 wide grows 78 each way; at the left edge only forwards, at the right only backwards.
    auto wide = pixworld_test::FilledWorld(10, 10, 0);
    Scratch big(*wide);
    const struct {
        int32_t left, width, expectedLeft, expectedWidth;
    } cases[] = {{1000, 100, 922, 256}, {10, 100, 10, 178}, {2560 - 150, 100, 2560 - 228, 178},
                 {500, 256, 500, 256}, {500, 0, 372, 256}};
    for (const auto& c : cases) {
        int32_t left = c.left, width = c.width, top = 1000, height = 300;
        BalanceCoverage(&big.s, &left, &width, &top, &height);
        EXPECT_EQ(c.expectedLeft, left) << c.left << "+" << c.width;
        EXPECT_EQ(c.expectedWidth, width) << c.left << "+" << c.width;
        EXPECT_EQ(1000, top);
        EXPECT_EQ(300, height);
    }

    // A quad a tenth of a pixel across inside pixel (1, 1) of a 3 x 3 image: widened to one pixel
    // about it, so it takes the colours under it and no transparent black.
    const Rect r3 = pixworld_test::Frame(3, 3);
    PixWorld small(&r3);
    pixworld_test::Fill(small, Grey(40));
    small.PixelRow(1)[1] = Grey(240);
    Scratch s3(small);
    const MappedPoint a[2] = {{384, 384}, {384, 410}};
    const MappedPoint b[2] = {{410, 384}, {410, 410}};
    SampleQuadRow(&s3.s, a, b, &out, 1, 0, 1);
    // Box 256 x 256 from (269, 269): 243 of 256 on pixel (1, 1) each way.
    const uint32_t w1 = 243, w2 = 13;
    const uint32_t row1 = 240 * w1 + 40 * w2, row2 = 40 * 256;
    const uint32_t sum = ((row1 * w1) >> 8) + ((row2 * w2) >> 8);
    const uint32_t expected = sum * 256 / 65280;
    EXPECT_EQ(Grey(expected), out);
}

TEST(QuadSampler, StrongMinificationAveragesInsteadOfOverflowing)
{
    // One quad over 300 x 300 source pixels (an area of 2^32.5 in 24.8): 200 x 23040000 / 22950000.
    auto source = pixworld_test::FilledWorld(301, 301, Grey(200, 100));
    Scratch scratch(*source);
    uint32_t out = 0;
    AccumulateQuadArea(&scratch.s, 0, 300 * 256, 0, 300 * 256, &out);
    EXPECT_EQ(Grey(200, 100), out);

    // Half of such a box beyond the bottom: the colour of the covered half, half the alpha.
    SampleQuadEdgeSpan(&scratch.s, &out, 0, 300 * 256, 151 * 256, 300 * 256, uint64_t(300 * 256) * (150 * 256));
    EXPECT_EQ(200u, out & 255u);
    EXPECT_NEAR(50.0, double(out >> 24), 1.0);
    // A wide box touching the source in a sliver divides by nothing that is zero.
    SampleQuadEdgeSpan(&scratch.s, &out, 301 * 256 - 1, 300 * 256, 301 * 256 - 1, 300 * 256, 1);
    EXPECT_EQ(0u, out >> 24);
}

TEST(QuadSampler, WideNormalisationMatchesTheNarrowOne)
{
    ReferenceRandom random(11);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t total = uint32_t(random.Next()) << 15 ^ uint32_t(random.Next()) >> (random.Next() & 15);
        uint32_t sums[4];
        uint64_t wide[4];
        for (int k = 0; k < 4; ++k) {
            // Sums as an area of that total can give them: at most about 255/256 of it.
            sums[k] = uint32_t((uint64_t(total) * uint64_t(random.Next() & 255)) >> 8);
            wide[k] = sums[k];
        }
        uint32_t narrow = 0, widened = 0;
        NormalizeSample(&narrow, sums, total);
        NormalizeWideSample(&widened, wide, total);
        ASSERT_EQ(narrow, widened) << total;
    }
}

TEST(QuadSampler, CachedRowsEqualFreshRowsOverARandomWarp)
{
    auto source = effect_test::RandomWorld(29, 19, 3);
    const int W = 29, H = 19;
    ReferenceRandom random(17);
    // Grid points jittered by up to 3 pixels, some beyond every border.
    std::vector<std::vector<MappedPoint>> grid(H + 1, std::vector<MappedPoint>(W + 1));
    for (int y = 0; y <= H; ++y)
        for (int x = 0; x <= W; ++x)
            grid[size_t(y)][size_t(x)] = {y * 256 + (random.Next() % 1537) - 768, x * 256 + (random.Next() % 1537) - 768};
    Scratch chained(*source);
    std::vector<uint32_t> a(W), b(W);
    for (int y = 0; y < H; ++y) {
        // Spans that move, so the cached columns are a part of the row.
        const int first = (y * 3) % 7, last = W - (y * 5) % 6;
        if (y == 0)
            SampleQuadRow(&chained.s, &grid[0][size_t(first)], &grid[1][size_t(first)], a.data(), y, first, last);
        else
            SampleQuadRowCached(&chained.s, &grid[size_t(y)][size_t(first)], &grid[size_t(y + 1)][size_t(first)],
                                a.data(), y, first, last);
        Scratch fresh(*source);
        SampleQuadRow(&fresh.s, &grid[size_t(y)][size_t(first)], &grid[size_t(y + 1)][size_t(first)], b.data(), y,
                      first, last);
        for (int x = 0; x < last - first; ++x)
            ASSERT_EQ(b[size_t(x)], a[size_t(x)]) << "row " << y << " column " << first + x;
    }
}
