#include "shapes/PixRow.h"
#include "shapes/NarrowFootprintLanes.h"
#include "imaging/PixWorld.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

using narrow_footprint::FewColumns;
using narrow_footprint::Frac;
using narrow_footprint::NarrowQuotients;
using narrow_footprint::WeightedRow;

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

// The same sums for footprints of at most kNarrowSpan + 1 columns and rows, the four channels in
// the 32-bit lanes of one register. Nothing can wrap there: a row's sum is below 65 x 255 x 256 <
// 2^23, and the whole footprint's below 65 x 2^23 < 2^30.
const int32_t kNarrowSpan = 64;

inline __m128i Widen(const uint8_t* pixel)
{
    int32_t bits;
    std::memcpy(&bits, pixel, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bits), zero), zero);
}

// Pixel times a weight of at most 256: the product fits the low 16 bits of each lane.
inline __m128i Weighted(const uint8_t* pixel, uint32_t weight)
{
    return _mm_mullo_epi16(Widen(pixel), _mm_set1_epi32(int32_t(weight)));
}

__m128i RowSumLanes(const uint8_t* row, int width, int32_t hStart, int32_t hEnd)
{
    __m128i sums = _mm_setzero_si128();
    const int32_t first = hStart >> 16;
    const int32_t last = hEnd >> 16;
    auto add = [&](int32_t column, uint32_t weight) {
        if (column >= 0 && column < width && weight != 0)
            sums = _mm_add_epi32(sums, Weighted(row + ptrdiff_t(column) * 4, weight));
    };
    if (first == last) {
        add(first, Frac(hEnd) - Frac(hStart));
        return sums;
    }
    add(first, 256 - Frac(hStart));
    // Whole columns weigh 256: summed plain and scaled once.
    __m128i whole = _mm_setzero_si128();
    for (int32_t column = std::max(first + 1, 0); column < last && column < width; ++column)
        whole = _mm_add_epi32(whole, Widen(row + ptrdiff_t(column) * 4));
    sums = _mm_add_epi32(sums, _mm_slli_epi32(whole, 8));
    add(last, Frac(hEnd));
    return sums;
}

// min(255, n / d) for d >= 1, without a 64-bit division per channel: the quotient through the
// shared reciprocal is off by at most one either way (its relative error is a few units of 2^-53
// of a value below 255), and the exact products put it right.
inline uint32_t ClampedQuotient(uint64_t n, uint64_t d, double reciprocal)
{
    if (n >= 255 * d)
        return 255;
    uint64_t q = uint64_t(double(n) * reciprocal);
    if (q * d > n)
        --q;
    else if ((q + 1) * d <= n)
        ++q;
    return uint32_t(q);
}

}  // namespace

PixRow& GetPixRowAddress(const PixWorld& world, PixRow* out, int16_t row)
{
    out->address = world.RowBase(row);
    out->step = int16_t(world.RowStep());
    out->width = int16_t(world.Width());
    return *out;
}

uint32_t* ResampleSpanFixed(uint32_t* out, const PixRow& rows, int32_t hStart, int32_t hSpan, int32_t vStart,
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

    // 64-bit sums: a footprint of tens of thousands of source pixels must not wrap. Small ones,
    // nearly all of them, are summed four channels at once.
    Sums total;
    // A footprint starting above row 0, or whose end wrapped, keeps the general path.
    if (vStart >= 0 && firstRow <= lastRow && lastRow - firstRow < kNarrowSpan &&
        (hEnd >> 16) - (hStart >> 16) < kNarrowSpan) {
        __m128i lanes = _mm_setzero_si128();
        const FewColumns few(rows.width, hStart, hEnd);
        // One pass over the rows; a whole row weighs 256, and WeightedRow(x, 256) is x. A
        // last row of weight 0 is not read: it may lie below the image.
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            const uint32_t weight = firstRow == lastRow ? Frac(vEnd) - Frac(vStart)
                                    : row == firstRow   ? 256 - Frac(vStart)
                                    : row == lastRow    ? Frac(vEnd)
                                                        : 256;
            if (weight == 0)
                continue;
            const __m128i sum = few.count != 0 ? few.Sum(rowAt(row)) : RowSumLanes(rowAt(row), rows.width, hStart, hEnd);
            lanes = _mm_add_epi32(lanes, weight == 256 ? sum : WeightedRow(sum, weight));
        }
        *out = NarrowQuotients(lanes, hSpan, vSpan);
        return out;
    } else if (firstRow == lastRow) {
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
    const bool small = area < (uint64_t(1) << 24);
    const uint64_t d = small ? (area * 255) >> 8 : ((area >> 8) * 255) >> 8;
    const double reciprocal = 1.0 / double(d);
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t n = small ? total.c[i] << 8 : total.c[i];
        result |= ClampedQuotient(n, d, reciprocal) << (8 * i);
    }
    *out = result;
    return out;
}

uint32_t* MapQuadToWorld(uint32_t* out, const PixWorld& source, const float points[8])
{
    const uint32_t kOpaqueBlack = 0xFF000000u;
    const float width = float(source.Width());
    const float height = float(source.Height());
    if (!source.HasPixels() || width <= 0 || height <= 0) {
        *out = kOpaqueBlack;
        return out;
    }
    float p[8];
    for (int i = 0; i < 8; i += 2) {
        // NaN lands on 0.
        p[i] = points[i] >= 0 ? std::min(points[i], height) : 0.0f;
        p[i + 1] = points[i + 1] >= 0 ? std::min(points[i + 1], width) : 0.0f;
    }
    float vMin, vMax, hMin, hMax;
    auto box = [&]() {
        vMin = vMax = p[0];
        hMin = hMax = p[1];
        for (int i = 2; i < 8; i += 2) {
            vMin = std::min(vMin, p[i]);
            vMax = std::max(vMax, p[i]);
            hMin = std::min(hMin, p[i + 1]);
            hMax = std::max(hMax, p[i + 1]);
        }
    };
    // An empty box moves its first point inward by 0.01 pixel.
    auto nudge = [](float& x, float size) {
        if (x >= size - 0.01f)
            x -= 0.01f;
        else
            x += 0.01f;
    };
    box();
    int32_t hSpan = FloatToFixed16(hMax - hMin);
    if (hSpan == 0) {
        nudge(p[1], width);
        box();
        hSpan = FloatToFixed16(hMax - hMin);
    }
    int32_t vSpan = FloatToFixed16(vMax - vMin);
    if (vSpan == 0) {
        nudge(p[0], height);
        box();
        hSpan = FloatToFixed16(hMax - hMin);
        vSpan = FloatToFixed16(vMax - vMin);
    }
    if (hSpan == 0 || vSpan == 0) {
        *out = kOpaqueBlack;
        return out;
    }
    PixRow rows;
    GetPixRowAddress(source, &rows, 0);
    return ResampleSpanFixed(out, rows, FloatToFixed16(hMin), hSpan, FloatToFixed16(vMin), vSpan);
}
