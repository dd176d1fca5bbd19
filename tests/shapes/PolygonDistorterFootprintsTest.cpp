// The distorter's run averaging, in its AVX2 form where the processor has it and in its SSE2 form,
// against the span sampler box by box, over random runs of footprints inside the source.
#include "shapes/PolygonDistorterFootprints.h"
#include "imaging/PixWorld.h"
#include "shapes/PixRow.h"
#include "tests/support/PixWorldHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

TEST(PolygonDistorterFootprints, BothAveragingFormsMatchTheSpanSamplerOverRandomRuns)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {3, 2}, {4, 4}, {5, 9}, {37, 23}, {80, 6}};
    std::mt19937 rng(2712);
    auto below = [&](int64_t n) { return n > 0 ? int64_t(rng() % uint64_t(n)) : int64_t(0); };
    for (const Size& size : sizes) {
        for (int order = 0; order < 2; ++order) {
            const Rect frame = pixworld_test::Frame(size.width, size.height, order == 0);
            PixWorld source(&frame);
            ASSERT_TRUE(source.HasPixels());
            // Saturated pixels too: their 256/255 average must stop at 255.
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    source.PixelRow(y)[x] = below(3) == 0 ? 0xFFFFFFFFu : uint32_t(rng());
            PixRow rows;
            GetPixRowAddress(source, &rows, 0);
            const int64_t w = int64_t(size.width) << 16;
            const int64_t h = int64_t(size.height) << 16;
            // A start anywhere, on a whole pixel, or near the far end where a four-column read
            // would leave the row; a span of one to two pixels mostly, some whole, some wider
            // than four pixels, some empty; footprints stay inside the source, as the
            // distorter's do.
            auto start = [&](int64_t size16) {
                const int64_t kind = below(4);
                const int64_t s = kind < 2 ? below(size16) : kind == 2 ? below((size16 >> 16) + 1) << 16
                                                                       : size16 - below(5 << 16);
                return std::max<int64_t>(0, std::min(s, size16));
            };
            auto span = [&](int64_t room) {
                const int64_t kind = below(10);
                int64_t s = kind < 6 ? (1 << 16) + below(1 << 16) : kind < 8 ? below(5) << 16 : below(9 << 16);
                if (kind == 9 && below(2) == 0)
                    s = 0;
                return std::min(s, room);
            };
            for (int round = 0; round < 300; ++round) {
                const int count = 1 + int(below(PolygonDistorterFootprints::kRun));
                PolygonDistorterFootprints::Boxes boxes;
                uint32_t expected[PolygonDistorterFootprints::kRun];
                for (int k = 0; k < count; ++k) {
                    const int64_t hStart = start(w);
                    const int64_t vStart = start(h);
                    boxes.hStart[k] = int32_t(hStart);
                    boxes.hSpan[k] = int32_t(span(w - hStart));
                    boxes.vStart[k] = int32_t(vStart);
                    boxes.vSpan[k] = int32_t(span(h - vStart));
                    expected[k] = 0xFF000000u;
                    if (boxes.hSpan[k] != 0 && boxes.vSpan[k] != 0)
                        ResampleSpanFixed(&expected[k], rows, boxes.hStart[k], boxes.hSpan[k], boxes.vStart[k],
                                          boxes.vSpan[k]);
                }
                uint32_t fast[PolygonDistorterFootprints::kRun];
                uint32_t sse2[PolygonDistorterFootprints::kRun];
                PolygonDistorterFootprints::Averages(rows, boxes, count, fast);
                PolygonDistorterFootprints::AveragesSse2(rows, boxes, count, sse2);
                for (int k = 0; k < count; ++k) {
                    ASSERT_EQ(expected[k], fast[k]) << size.width << "x" << size.height << " box " << k << " h "
                                                    << boxes.hStart[k] << "+" << boxes.hSpan[k] << " v "
                                                    << boxes.vStart[k] << "+" << boxes.vSpan[k];
                    ASSERT_EQ(expected[k], sse2[k]) << size.width << "x" << size.height << " box " << k;
                }
            }
        }
    }
}

// Boxes chosen to take each way through both forms' group averaging: one, two, three and four
// columns read, rows of zero weight, a last row not entered, the right end of the row, an area
// below the divisor's floor of 2, and boxes that must go the one-at-a-time way (empty, wide, tall,
// or leaving the row).
TEST(PolygonDistorterFootprints, BothFormsMatchTheSpanSamplerOnHandPickedBoxes)
{
    const int width = 9, height = 7;
    for (int order = 0; order < 2; ++order) {
        const Rect frame = pixworld_test::Frame(width, height, order == 0);
        PixWorld source(&frame);
        ASSERT_TRUE(source.HasPixels());
        std::mt19937 rng(77 + order);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                source.PixelRow(y)[x] = (x + y) % 5 == 0 ? 0xFFFFFFFFu : uint32_t(rng());
        PixRow rows;
        GetPixRowAddress(source, &rows, 0);
        const int32_t px = 1 << 16;
        struct Box {
            int32_t hStart, hSpan, vStart, vSpan;
        };
        const Box table[] = {
            {px / 4, px / 2, px / 3, px / 3},                 // inside one pixel
            {px + px / 2, px, 2 * px + px / 8, px},            // two columns, two rows
            {2 * px, px, 3 * px, px},                          // whole pixel: next column and row weigh 0
            {px / 3, 2 * px, px / 2, 2 * px + px / 5},          // three columns, three rows
            {3 * px + 5, 3 * px + 7, 1 * px + 9, 3 * px + 11},  // four columns, four rows
            {4 * px, 100, 2 * px + 10, 100},                    // thinner than 1/256: zero weights
            {px / 4, px / 2, 255, 3},                           // area below 2 in 16.16, weights 128 and 1
            {5 * px + px / 2, 3 * px + px / 4, 0, px},          // ends at the row's end, four columns read
            {5 * px, 4 * px - 1, 6 * px, px - 1},               // the last four columns, the last row
            {6 * px + px / 2, 2 * px, 4 * px, px},              // first column too near the row's end
            {8 * px, px, 0, px},                                // the last column alone
            {px, 4 * px + px / 2, px, px},                      // five columns: wide
            {px, px, px / 2, 4 * px},                           // five rows: tall
            {px, 0, px, px},                                    // empty
            {px, px, px, 0},                                    // empty
            {0, 9 * px, 0, 7 * px},                             // the whole source
        };
        const int count = int(sizeof(table) / sizeof(table[0]));
        // Every box at each place of a group of four (eight in AVX2), and runs ending part way
        // through a group.
        for (int pass = 0; pass < 16; ++pass) {
            const int form = pass / 8;  // 0: SSE2, 1: AVX2 where the processor has it
            const int shift = pass % 8;
            PolygonDistorterFootprints::Boxes boxes;
            for (int k = 0; k < PolygonDistorterFootprints::kRun; ++k) {
                const Box& b = table[(k + shift) % count];
                boxes.hStart[k] = b.hStart;
                boxes.hSpan[k] = b.hSpan;
                boxes.vStart[k] = b.vStart;
                boxes.vSpan[k] = b.vSpan;
            }
            const int run = count + shift;
            uint32_t actual[PolygonDistorterFootprints::kRun];
            for (int k = 0; k < PolygonDistorterFootprints::kRun; ++k)
                actual[k] = 0x12345678u;
            if (form == 0)
                PolygonDistorterFootprints::AveragesSse2(rows, boxes, run, actual);
            else
                PolygonDistorterFootprints::Averages(rows, boxes, run, actual);
            for (int k = 0; k < PolygonDistorterFootprints::kRun; ++k) {
                uint32_t expected = 0x12345678u;
                if (k < run) {
                    expected = 0xFF000000u;
                    if (boxes.hSpan[k] != 0 && boxes.vSpan[k] != 0)
                        ResampleSpanFixed(&expected, rows, boxes.hStart[k], boxes.hSpan[k], boxes.vStart[k],
                                          boxes.vSpan[k]);
                }
                EXPECT_EQ(expected, actual[k])
                    << "form " << form << " order " << order << " shift " << shift << " box " << k;
            }
        }
    }
}

}  // namespace
