#include "imaging/NormalizeSample.h"
#include "filters/AspectResample.h"
#include "filters/ScaledResample.h"

#include "imaging/PixWorld.h"
#include "imaging/WorkerPool.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }

using pixworld_test::Fill;
using pixworld_test::Frame;

const uint32_t kSentinel = Px(1, 2, 3, 4);

// 4 x 4 source whose pixels all differ in every byte (none 255, so no clamping hides a slip).
uint32_t Source4(int r, int c) { return Px(uint32_t(16 * r + c), uint32_t(50 + 10 * r + c), uint32_t(3 * c + r), uint32_t(200 - 12 * r - c)); }

void Fill4(PixWorld& w)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            w.PixelRow(r)[c] = Source4(r, c);
}

void Scale(Host& host, PixWorld& src, PixWorld& dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1, float sx0,
           float sy0, float sx1, float sy1)
{
    ScaledResample scaler(&host, &src, &dst, x0, y0, x1, y1, sx0, sy0, sx1, sy1);
    ASSERT_TRUE(scaler.ok);
    scaler.Run();
}

} // namespace

TEST(NormalizeSample, DividesByTotalTimes255Over256AndClamps)
{
    struct Case {
        uint32_t sum, total, expected;
    };
    const Case cases[] = {
        {128, 256, 128},          // 128 * 256 / 255 = 128.5
        {255, 256, 255},          // 256 clamps to 255
        {1, 0, 255},              // totals below 2 count as 2: 256 / 1
        {1, 1, 255},
        {0, 0, 0},
        {128u << 16, 1u << 24, 128},  // above 2^24: 8388608 / 65280
        {255u << 16, 1u << 24, 255},
    };
    for (const Case& c : cases) {
        const uint32_t sums[4] = {c.sum, 0, c.sum, c.sum};
        uint32_t out = 0xDEADBEEF;
        EXPECT_EQ(NormalizeSample(&out, sums, c.total), &out);
        EXPECT_EQ(out, Px(c.expected, c.expected, 0, c.expected)) << c.sum << " / " << c.total;
    }
}

TEST(ScaledResample, FourToEightAndBackInBothRowOrders)
{
    for (bool bottomUp : {false, true}) {
        TestHost host;
        Rect r4 = Frame(4, 4, bottomUp), r8 = Frame(8, 8, !bottomUp);
        PixWorld src(&r4), big(&r8), back(&r4), same(&r4);
        Fill4(src);

        // Spans of half a pixel never straddle: every source pixel becomes a 2 x 2 block
        // (v * 64 * 256 / 16320 truncates back to v).
        Scale(host, src, big, 0, 0, 8, 8, 0.0f, 0.0f, 4.0f, 4.0f);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(big.PixelRow(y)[x], Source4(y / 2, x / 2)) << y << "," << x << " bottomUp " << bottomUp;

        // Each 2 x 2 block averages back to its pixel: 4v * 65536 / 261120 truncates to v.
        Scale(host, big, back, 0, 0, 4, 4, 0.0f, 0.0f, 8.0f, 8.0f);
        // The same size at whole pixels is an identity.
        Scale(host, src, same, 0, 0, 4, 4, 0.0f, 0.0f, 4.0f, 4.0f);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                EXPECT_EQ(back.PixelRow(y)[x], Source4(y, x)) << y << "," << x;
                EXPECT_EQ(same.PixelRow(y)[x], Source4(y, x)) << y << "," << x;
            }
    }
}

TEST(ScaledResample, HalvingAveragesEachBlock)
{
    TestHost host;
    Rect r8 = Frame(8, 8, true), r4 = Frame(4, 4, true);
    PixWorld src(&r8), dst(&r4);
    Fill(src, Px(0, 0, 255, 0));
    // Block (1, 2): blue 10, 20, 30, 41; red 0, 0, 0, 1; alpha 255, 255, 0, 0.
    src.PixelRow(2)[4] = Px(255, 0, 255, 10);
    src.PixelRow(2)[5] = Px(255, 0, 255, 20);
    src.PixelRow(3)[4] = Px(0, 0, 255, 30);
    src.PixelRow(3)[5] = Px(0, 1, 255, 41);
    Scale(host, src, dst, 0, 0, 4, 4, 0.0f, 0.0f, 8.0f, 8.0f);
    // Sums are 256 x the block total, the weight 512 x 512: total * 65536 / 261120.
    // Blue 101 -> 25, green 1020 -> 255 (256 clamped), red 1 -> 0, alpha 510 -> 128.
    EXPECT_EQ(dst.PixelRow(1)[2], Px(128, 0, 255, 25));
    EXPECT_EQ(dst.PixelRow(0)[0], Px(0, 0, 255, 0));
}

TEST(ScaledResample, QuarterStepsBlendStraddlingSpansByCoverage)
{
    // One row 0, 100, 200, 40 scaled to 5 columns: step 204 (0.8 pixel), starts 0, 204, 409, 614, 819.
    TestHost host;
    Rect rs = Frame(4, 1, true), rd = Frame(5, 1, true);
    PixWorld src(&rs), dst(&rd);
    const uint32_t blue[4] = {0, 100, 200, 40};
    for (int c = 0; c < 4; ++c)
        src.PixelRow(0)[c] = Px(255, 0, 0, blue[c]);
    ScaledResample scaler(&host, &src, &dst, 0, 0, 5, 1, 0.0f, 0.0f, 4.0f, 1.0f);
    ASSERT_TRUE(scaler.ok);
    EXPECT_EQ(scaler.columnStep, 204);
    EXPECT_EQ(scaler.rowStep, 256);
    scaler.Run();
    // Weight 204 * 256, divisor (52224 * 255) >> 8 = 52020. Column 1 covers 204 .. 408: 52 of
    // pixel 0 and 152 of pixel 1, sum 15200: 15200 * 256 / 52020 = 74. Column 4 (819 .. 1023)
    // lies in pixel 3: 40 * 204 * 256 / 52020 = 40. Alpha 255 * 204 * 256 / 52020 = 256 -> 255.
    EXPECT_EQ(dst.PixelRow(0)[0], Px(255, 0, 0, 0));
    EXPECT_EQ(dst.PixelRow(0)[1], Px(255, 0, 0, 74));
    EXPECT_EQ(dst.PixelRow(0)[4], Px(255, 0, 0, 40));
}

TEST(ScaledResample, RightAndBottomClipKeepTheUnclippedScale)
{
    // Destination rectangle 0..7 inclusive (8 columns) of the 4 x 4 source; the destination is
    // only 6 x 6, so columns and rows 6 and 7 fall outside. What remains must match the unclipped
    // picture: pixel (y, x) = source (y / 2, x / 2).
    TestHost host;
    Rect r4 = Frame(4, 4, true), r6 = Frame(6, 6, false), r8 = Frame(8, 8, true);
    PixWorld src(&r4), clipped(&r6), whole(&r8);
    Fill4(src);
    Scale(host, src, clipped, 0, 0, 7, 7, 0.0f, 0.0f, 4.0f, 4.0f);
    Scale(host, src, whole, 0, 0, 7, 7, 0.0f, 0.0f, 4.0f, 4.0f);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(clipped.PixelRow(y)[x], Source4(y / 2, x / 2)) << y << "," << x;
            EXPECT_EQ(clipped.PixelRow(y)[x], whole.PixelRow(y)[x]) << y << "," << x;
        }

    // Overhanging by many pixels on one side only: 0..15 over 2 x 2 source pixels per 4 columns.
    Rect r3 = Frame(3, 3, true);
    PixWorld small(&r3);
    Scale(host, src, small, 0, 0, 15, 15, 0.0f, 0.0f, 4.0f, 4.0f);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(small.PixelRow(y)[x], Source4(0, 0)) << y << "," << x;
}

TEST(ScaledResample, TileOverhangingEverySideKeepsTheUnclippedScale)
{
    // Rectangle -2..5 inclusive (8 columns and rows) of the 4 x 4 source on a 4 x 4 destination:
    // two columns and rows fall outside on each side. Each drawn pixel shows half a source pixel,
    // from source 1 on: pixel (y, x) = source (1 + y / 2, 1 + x / 2).
    TestHost host;
    Rect r4 = Frame(4, 4, true), d4 = Frame(4, 4, false);
    PixWorld src(&r4), dst(&d4);
    Fill4(src);
    ScaledResample scaler(&host, &src, &dst, -2, -2, 5, 5, 0.0f, 0.0f, 4.0f, 4.0f);
    ASSERT_TRUE(scaler.ok);
    EXPECT_EQ(scaler.columnStep, 128);
    EXPECT_EQ(scaler.rowStep, 128);
    scaler.Run();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.PixelRow(y)[x], Source4(1 + y / 2, 1 + x / 2)) << y << "," << x;
}

TEST(ScaledResample, LeftClipAndReversedSource)
{
    TestHost host;
    Rect r4 = Frame(4, 4, true), r6 = Frame(6, 6, true);
    PixWorld src(&r4), dst(&r6);
    Fill4(src);
    // x0 = -2 of the 8 columns -2..5: the source start moves right by 2 * 4 / 8 = 1 (256 in
    // 1/256), and the 6 columns left show half a source pixel each.
    ScaledResample clipped(&host, &src, &dst, -2, 0, 5, 5, 0.0f, 0.0f, 4.0f, 4.0f);
    ASSERT_TRUE(clipped.ok);
    EXPECT_EQ(clipped.left, 0);
    EXPECT_EQ(clipped.columnCount, 6);
    EXPECT_EQ(clipped.columnStart[0], 256);
    EXPECT_EQ(clipped.columnStep, 128);

    Fill(dst, kSentinel);
    ScaledResample reversed(&host, &src, &dst, 0, 0, 5, 5, 4.0f, 0.0f, 0.0f, 4.0f);
    EXPECT_TRUE(reversed.ok);
    EXPECT_FALSE(reversed.valid);
    reversed.Run();
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
            ASSERT_EQ(dst.PixelRow(y)[x], kSentinel);

    // A source rectangle of no width gives no weight: transparent black.
    Scale(host, src, dst, 1, 1, 2, 2, 1.0f, 1.0f, 1.0f, 3.0f);
    EXPECT_EQ(dst.PixelRow(1)[1], 0u);
    EXPECT_EQ(dst.PixelRow(2)[2], 0u);
    EXPECT_EQ(dst.PixelRow(0)[0], kSentinel);
    EXPECT_EQ(dst.PixelRow(3)[3], kSentinel);
}

TEST(ScaledResample, AbortWithoutPoolStopsAfterTheRowBeingDrawn)
{
    TestHost host;
    // Polls: before row 0, then after every row; the twelfth poll (after row 10) stops.
    host.SetAbortAfter(11);
    Rect r4 = Frame(4, 4, true), r16 = Frame(16, 16, true);
    PixWorld src(&r4), dst(&r16);
    Fill4(src);
    Fill(dst, kSentinel);
    Scale(host, src, dst, 0, 0, 16, 16, 0.0f, 0.0f, 4.0f, 4.0f);
    for (int y = 0; y < 16; ++y)
        EXPECT_EQ(dst.PixelRow(y)[5], y <= 10 ? Source4(y / 4, 1) : kSentinel) << y;
}

TEST(ScaledResample, PoolRowsMatchTheCallingThread)
{
    TestHost host(4);
    ASSERT_NE(host.GetWorkerPool(), nullptr);
    Rect r4 = Frame(4, 4, true), r96 = Frame(96, 70, false);
    PixWorld src(&r4), dst(&r96);
    Fill4(src);
    ScaledResample scaler(&host, &src, &dst, 0, 0, 96, 70, 0.0f, 0.0f, 4.0f, 4.0f);
    ASSERT_TRUE(scaler.ok);
    ASSERT_NE(scaler.lineJobs, nullptr);
    scaler.Run();

    TestHost single;
    PixWorld reference(&r96);
    Scale(single, src, reference, 0, 0, 96, 70, 0.0f, 0.0f, 4.0f, 4.0f);
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 96; ++x)
            ASSERT_EQ(dst.PixelRow(y)[x], reference.PixelRow(y)[x]) << y << "," << x;
    // Steps 10 and 14 (1/256): a span inside one pixel keeps (v * 10 * 14) >> 8, divided by
    // (140 * 255) >> 8 = 139. Red 50 -> 27 -> 49, blue 200 -> 109 -> 200.
    EXPECT_EQ(dst.PixelRow(0)[0], Px(0, 49, 0, 200));
    // Source (3, 3) = 51, 83, 12, 161 -> 27, 45, 6, 88 -> 49, 82, 11, 162.
    EXPECT_EQ(dst.PixelRow(69)[95], Px(49, 82, 11, 162));
}

namespace {

// Rows of blue bytes through an aspect change; other bytes are fixed so that a row shows its number.
void AspectRun(const std::vector<int>& in, int outWidth, bool bottomUp, std::vector<uint32_t>& out, int rows = 2)
{
    TestHost host;
    Rect rs = Frame(int(in.size()), rows, bottomUp), rd = Frame(outWidth, rows, !bottomUp);
    PixWorld src(&rs), dst(&rd);
    for (int r = 0; r < rows; ++r)
        for (size_t c = 0; c < in.size(); ++c)
            src.PixelRow(r)[c] = Px(255, uint32_t(r), 9, uint32_t(in[c]));
    AspectResample aspect(&host, &src, &dst);
    ASSERT_TRUE(aspect.ok);
    aspect.Run();
    out.clear();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < outWidth; ++c)
            out.push_back(dst.PixelRow(r)[c]);
}

} // namespace

TEST(AspectResample, WidensAndNarrowsByHandWorkedWeights)
{
    struct Case {
        std::vector<int> in;
        int width;
        std::vector<int> expected;
        const char* what;
    };
    const Case cases[] = {
        // p = 128 i: even columns copy, odd ones c + (((a - c) * 128) >> 8) with the shift flooring
        // (101 + (-12928 >> 8) = 50); the last copies the last source pixel.
        {{0, 101, 200, 40}, 7, {0, 50, 101, 150, 200, 120, 40}, "4 to 7"},
        // Spans 0..341, 341..682, 682..1024: weights 192, 128, 64 on the first pixel of each.
        {{0, 100, 200, 40, 80}, 3, {25, 150, 80}, "5 to 3"},
        {{7, 99, 3, 250, 0}, 5, {7, 99, 3, 250, 0}, "equal widths copy"},
        {{5, 6}, 2, {5, 6}, "two equal columns"},
        {{42}, 1, {42}, "one equal column"},
    };
    for (const Case& c : cases)
        for (bool bottomUp : {false, true}) {
            std::vector<uint32_t> out;
            AspectRun(c.in, c.width, bottomUp, out);
            ASSERT_EQ(out.size(), size_t(2 * c.width));
            for (int r = 0; r < 2; ++r)
                for (int i = 0; i < c.width; ++i)
                    EXPECT_EQ(out[size_t(r * c.width + i)], Px(255, uint32_t(r), 9, uint32_t(c.expected[size_t(i)])))
                        << c.what << " row " << r << " column " << i << " bottomUp " << bottomUp;
        }
}

TEST(AspectResample, ReducingTablesFor720Columns)
{
    TestHost host;
    Rect r720 = Frame(720, 1, true), r360 = Frame(360, 1, true), r200 = Frame(200, 1, true);
    PixWorld src(&r720), half(&r360), narrow(&r200);
    for (int c = 0; c < 720; ++c)
        src.PixelRow(0)[c] = Px(255, 0, 0, uint32_t(c & 255));

    AspectResample toHalf(&host, &src, &half);
    ASSERT_TRUE(toHalf.ok);
    EXPECT_FALSE(toHalf.enlarging);
    EXPECT_EQ(toHalf.firstColumn[0], 0);
    EXPECT_EQ(toHalf.firstWeight[0], 128);
    EXPECT_EQ(toHalf.thirdWeight[0], 0);
    EXPECT_EQ(toHalf.firstColumn[1], 1);
    EXPECT_EQ(toHalf.firstWeight[1], 0);
    EXPECT_EQ(toHalf.secondWeight[1], 128);
    EXPECT_EQ(toHalf.thirdWeight[1], 128);
    EXPECT_EQ(toHalf.firstColumn[100], 199);
    EXPECT_EQ(toHalf.firstWeight[100], 36);
    EXPECT_EQ(toHalf.secondWeight[100], 128);
    EXPECT_EQ(toHalf.thirdWeight[100], 92);
    toHalf.Run();
    // 1 + ((0 - 1) * 128 >> 8) = 0; (128 * 2 + 128 * 3) >> 8 = 2; (36 * 199 + 128 * 200 + 92 * 201) >> 8 = 200.
    EXPECT_EQ(half.PixelRow(0)[0], Px(255, 0, 0, 0));
    EXPECT_EQ(half.PixelRow(0)[1], Px(255, 0, 0, 2));
    EXPECT_EQ(half.PixelRow(0)[100], Px(255, 0, 0, 200));

    AspectResample toNarrow(&host, &src, &narrow);
    ASSERT_TRUE(toNarrow.ok);
    EXPECT_EQ(toNarrow.firstWeight[0], 71);
    EXPECT_EQ(toNarrow.secondWeight[0], 71);
    EXPECT_EQ(toNarrow.thirdWeight[0], 114);
    toNarrow.Run();
    // (71 * 0 + 71 * 1 + 114 * 2) >> 8 = 1; alpha (255 * 256) >> 8 stays 255.
    EXPECT_EQ(narrow.PixelRow(0)[0], Px(255, 0, 0, 1));
}

TEST(AspectResample, AbortStopsBetweenRows)
{
    for (int polls : {0, 3}) {
        TestHost host;
        host.SetAbortAfter(polls);
        Rect rs = Frame(4, 8, true), rd = Frame(6, 8, true);
        PixWorld src(&rs), dst(&rd);
        Fill(src, Px(255, 0, 0, 77));
        Fill(dst, kSentinel);
        AspectResample aspect(&host, &src, &dst);
        ASSERT_TRUE(aspect.ok);
        aspect.Run();
        // Polls before row 0 and after each row: the fourth poll comes after row 2.
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(dst.PixelRow(y)[3], polls == 3 && y <= 2 ? Px(255, 0, 0, 77) : kSentinel) << polls << " " << y;
    }
}
