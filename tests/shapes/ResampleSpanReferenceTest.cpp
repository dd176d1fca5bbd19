// The area sampler against a copy of its plain 64-bit form, over random footprints and images.
#include "shapes/PixRow.h"
#include "imaging/PixWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// The sampler as it was before its four-lane sums, kept verbatim.
// Weight of the partial pixel below x, in 1/256.
inline uint32_t Frac(int32_t x)
{
    return uint32_t(x >> 8) & 255u;
}

struct Sums {
    uint64_t c[4] = {0, 0, 0, 0};  // B, G, R, A
};

inline void AddPixel(Sums& sums, const uint8_t* pixel, uint32_t weight)
{
    for (int i = 0; i < 4; ++i)
        sums.c[i] += uint64_t(pixel[i]) * weight;
}

// One row's columns from hStart to hEnd, weighted in 1/256. Columns outside the row read nothing.
Sums RowSum(const uint8_t* row, int width, int32_t hStart, int32_t hEnd)
{
    Sums sums;
    const int32_t first = hStart >> 16;
    const int32_t last = hEnd >> 16;
    auto add = [&](int32_t column, uint32_t weight) {
        if (column >= 0 && column < width && weight != 0)
            AddPixel(sums, row + ptrdiff_t(column) * 4, weight);
    };
    if (first == last) {
        add(first, Frac(hEnd) - Frac(hStart));
        return sums;
    }
    add(first, 256 - Frac(hStart));
    for (int32_t column = std::max(first + 1, 0); column < last && column < width; ++column)
        AddPixel(sums, row + ptrdiff_t(column) * 4, 256);
    add(last, Frac(hEnd));
    return sums;
}

// sums += (row sums x weight) >> 8, channel by channel.
void AddWeighted(Sums& total, const Sums& row, uint32_t weight)
{
    for (int i = 0; i < 4; ++i)
        total.c[i] += (row.c[i] * weight) >> 8;
}

uint32_t* SlowResampleSpanFixed(uint32_t* out, const PixRow& rows, int32_t hStart, int32_t hSpan, int32_t vStart,
                            int32_t vSpan)
{
    hSpan = std::max(hSpan, 0);
    vSpan = std::max(vSpan, 0);
    const int32_t hEnd = int32_t(uint32_t(hStart) + uint32_t(hSpan));
    const int32_t vEnd = int32_t(uint32_t(vStart) + uint32_t(vSpan));
    int32_t firstRow = vStart >> 16;
    if (firstRow == -1)
        firstRow = 0;
    const int32_t lastRow = vEnd >> 16;
    auto rowAt = [&](int32_t row) { return rows.address + ptrdiff_t(row) * rows.step; };

    // 64-bit sums: a footprint of tens of thousands of source pixels must not wrap.
    Sums total;
    if (firstRow == lastRow) {
        AddWeighted(total, RowSum(rowAt(firstRow), rows.width, hStart, hEnd), Frac(vEnd) - Frac(vStart));
    } else {
        AddWeighted(total, RowSum(rowAt(firstRow), rows.width, hStart, hEnd), 256 - Frac(vStart));
        for (int32_t row = firstRow + 1; row < lastRow; ++row) {
            const Sums s = RowSum(rowAt(row), rows.width, hStart, hEnd);
            for (int i = 0; i < 4; ++i)
                total.c[i] += s.c[i];
        }
        if (Frac(vEnd) != 0)
            AddWeighted(total, RowSum(rowAt(lastRow), rows.width, hStart, hEnd), Frac(vEnd));
    }

    uint64_t area = (uint64_t(uint32_t(hSpan)) * uint32_t(vSpan)) >> 16;
    if (area < 2)
        area = 2;
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        uint64_t channel;
        if (area < (uint64_t(1) << 24)) {
            const uint64_t d = (area * 255) >> 8;
            channel = (total.c[i] << 8) / d;
        } else {
            const uint64_t d = ((area >> 8) * 255) >> 8;
            channel = total.c[i] / d;
        }
        result |= uint32_t(std::min<uint64_t>(255, channel)) << (8 * i);
    }
    *out = result;
    return out;
}

}  // namespace

TEST(ResampleSpanReference, EqualsThePlainSumsOverRandomFootprints)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {1, 9}, {9, 1}, {7, 5}, {80, 70}, {300, 4}, {4, 300}};
    std::mt19937 rng(1512);
    auto below = [&](int64_t n) { return n > 0 ? int64_t(rng() % uint64_t(n)) : int64_t(0); };
    int64_t compared = 0;
    for (const Size& size : sizes) {
        const Rect bounds = {0, 0, int16_t(size.height), int16_t(size.width)};
        PixWorld source(&bounds);
        ASSERT_TRUE(source.HasPixels());
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                source.PixelRow(y)[x] = below(2) == 0 ? 0xFFFFFFFFu : uint32_t(rng());
        PixRow rows;
        GetPixRowAddress(source, &rows, 0);
        const int64_t w = int64_t(size.width) << 16;
        const int64_t h = int64_t(size.height) << 16;
        for (int round = 0; round < 20000; ++round) {
            // Spans of a few pixels mostly, some on whole pixels, some wider than the four-lane
            // limit, some empty; starts off the left edge and past the right one.
            auto span = [&](int64_t limit) {
                const int64_t kind = below(10);
                int64_t s = kind < 6 ? below(4 << 16) : kind < 8 ? below(5) << 16 : below(320 << 16);
                if (kind == 9)
                    s = below(2);
                return std::min(s, limit);
            };
            const int32_t hStart = int32_t(below(w + (4 << 16)) - (2 << 16));
            const int32_t hSpan = int32_t(span(int64_t(1) << 30));
            // Rows stay readable: the sampler's callers keep the footprint inside the image.
            const int32_t vStart = int32_t(below(h));
            const int32_t vSpan = int32_t(span(h - vStart));
            uint32_t expected = 0, actual = 0;
            SlowResampleSpanFixed(&expected, rows, hStart, hSpan, vStart, vSpan);
            ResampleSpanFixed(&actual, rows, hStart, hSpan, vStart, vSpan);
            ASSERT_EQ(expected, actual) << size.width << "x" << size.height << " h " << hStart << "+" << hSpan
                                        << " v " << vStart << "+" << vSpan;
            ++compared;
        }
    }
    EXPECT_EQ(7 * 20000, compared);
}
