#include "filters/RotateResample.h"

#include "tests/filters/ConvolutionTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/GuardedMemory.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

using namespace convolution_test;

namespace {

uint32_t SourcePixel(int x, int y)
{
    return Pixel(uint32_t(x * 20 + 1), uint32_t(y * 30 + 2), uint32_t(x + y), 200u + uint32_t(y));
}

struct Turn {
    float angle, cx, cy, rowScale, px, py;
    bool bilinear;
};

std::unique_ptr<PixWorld> Rotated(Host* host, PixWorld& source, int width, int height, const Turn& t)
{
    auto destination = Uniform(width, height, 0xDEADBEEFu);
    RotateResample turn(host, &source, destination.get(), t.angle, t.cx, t.cy, t.rowScale, t.px, t.py, false,
                        t.bilinear, false);
    EXPECT_TRUE(turn.Run());
    return destination;
}

}  // namespace

TEST(RotateResample, NearestMappings)
{
    TestHost host;
    auto source = MakeWorld(8, 6, SourcePixel);
    // Angle 0 copies; beyond the source is transparent.
    auto copy = Rotated(&host, *source, 10, 8, {0, 0, 0, 1, 0, 0, false});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(copy->PixelRow(y)[x], x < 8 && y < 6 ? SourcePixel(x, y) : 0u) << x << "," << y;

    // 90 degrees: (x, y) shows source (y, -x): only column 0, from source row 0.
    auto quarter = Rotated(&host, *source, 8, 8, {90, 0, 0, 1, 0, 0, false});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(quarter->PixelRow(y)[x], x == 0 && y < 8 ? SourcePixel(y, 0) : 0u) << x << "," << y;

    // Row scale 2: (x, y) shows (2y, -x/2), so columns 0 and 1 both show row 0.
    auto field = Rotated(&host, *source, 8, 8, {90, 0, 0, 2, 0, 0, false});
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(field->PixelRow(y)[x], x < 2 && 2 * y < 8 ? SourcePixel(2 * y, 0) : 0u) << x << "," << y;

    // (0, 0) lands on (-0.5, 3.2): truncation gives pixel (0, 3).
    auto shifted = Rotated(&host, *source, 1, 1, {0, -0.5f, 3.2f, 1, 0, 0, false});
    EXPECT_EQ(shifted->PixelRow(0)[0], SourcePixel(0, 3));
}

TEST(RotateResample, BilinearStaysInsideTheSource)
{
    TestHost host;
    for (bool bottomUp : {true, false})
        for (GuardSide side : {kGuardAfter, kGuardBefore}) {
            GuardedWorld source(9, 7, bottomUp, side);
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x)
                    source->PixelRow(y)[x] = SourcePixel(x, y);
            // Whole positions copy, the last row and column included.
            auto exact = Rotated(&host, source.World(), 9, 7, {0, 0, 0, 1, 0, 0, true});
            for (int y = 0; y < 7; ++y)
                for (int x = 0; x < 9; ++x)
                    EXPECT_EQ(exact->PixelRow(y)[x], SourcePixel(x, y)) << x << "," << y;
            // Half a pixel on: the last column blends with transparent black.
            auto half = Rotated(&host, source.World(), 9, 7, {0, 0.5f, 0.5f, 1, 0, 0, true});
            const uint32_t corner = half->PixelRow(6)[8];
            EXPECT_EQ(Byte(corner, 3), (SourcePixel(8, 6) >> 24) * 64 / 256);
            Rotated(&host, source.World(), 12, 12, {33, 2.5f, -1.5f, 2, 3, 4, true});
            Rotated(&host, source.World(), 12, 12, {-147, -3.5f, 9.5f, 1, 0, 0, true});
        }
}

TEST(RotateResample, PoolFailureAndReservedRows)
{
    auto source = RandomWorld(50, 40, 3);
    TestHost single(1), four(4);
    ASSERT_NE(four.GetWorkerPool(), nullptr);
    const Turn t{23, 4, -2, 1, 25, 20, true};
    EXPECT_EQ(Pixels(*Rotated(&single, *source, 60, 45, t)), Pixels(*Rotated(&four, *source, 60, 45, t)));

    auto destination = Uniform(6, 6, 7u);
    {
        FailingAllocation fail(0);
        RotateResample turn(&single, source.get(), destination.get(), 10, 0, 0, 1, 0, 0, false, false, false);
        EXPECT_FALSE(turn.Run());
    }
    RotateResample reserved(&single, source.get(), destination.get(), 10, 0, 0, 1, 0, 0, true, false, false);
    EXPECT_TRUE(reserved.Run());
    EXPECT_EQ(Pixels(*destination), std::vector<uint32_t>(36, 7u));
}

// The rows a band of destination rows is said to read are all it reads: with every other source
// row changed, the band comes out the same. Turns of every quarter, field rows (scale 2), a
// shrinking scale and a far centre; bands of one row, a few, and the whole image.
TEST(RotateResample, RowsReadHoldEveryRowABandReads)
{
    const int width = 23, height = 17;
    auto source = MakeWorld(width, height, SourcePixel);
    const Turn turns[] = {{25, -4, -3, 1, 11, 8, true},     {-160, 0, 0, 1, 11, 8, true},
                          {90, 0, 0, 1, 11, 8, false},      {7.5f, 2.5f, -1.25f, 2, 11, 8, true},
                          {-65, 0, 0, 0.75f, 11, 8, false}, {180, -30, 40, 1, 11, 8, true},
                          {33, 0, 0, 3, 11, 8, true}};
    const struct {
        int first, last;
    } bands[] = {{0, 0}, {5, 5}, {3, 9}, {14, 19}, {0, 19}};
    TestHost host;
    int narrower = 0;
    for (const Turn& t : turns) {
        const auto whole = Rotated(&host, *source, 21, 20, t);
        RotateResample turn(&host, source.get(), whole.get(), t.angle, t.cx, t.cy, t.rowScale, t.px, t.py, false,
                            t.bilinear, false);
        ASSERT_TRUE(turn.Ready());
        for (const auto& b : bands) {
            int32_t top = 0, bottom = -1;
            turn.RowsRead(b.first, b.last, &top, &bottom);
            narrower += bottom - top + 1 < height;
            auto changed = MakeWorld(width, height, [&](int x, int y) {
                return y >= top && y <= bottom ? SourcePixel(x, y) : Pixel(9, 250, 3, 77);
            });
            const auto band = Rotated(&host, *changed, 21, 20, t);
            for (int y = b.first; y <= b.last; ++y)
                for (int x = 0; x < 21; ++x)
                    ASSERT_EQ(whole->PixelRow(y)[x], band->PixelRow(y)[x])
                        << t.angle << " rows " << b.first << ".." << b.last << " at " << x << "," << y;
        }
    }
    // The bounds are worth something only when they leave rows out.
    EXPECT_GT(narrower, 10);
}
