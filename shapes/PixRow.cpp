#include "shapes/PixRow.h"
#include "imaging/PixWorld.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

namespace {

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

// A row's sum over a footprint of at most four columns, as RowSumLanes gives it: the columns'
// weights and places are worked out once for all the footprint's rows, and two columns go through
// each multiply-add (a pixel's channels interleaved with its neighbour's, times the pair of
// weights). A column outside the row reads its nearest pixel with weight 0, so nothing outside
// the row is read. count is 0 when the footprint is wider or the row empty.
struct FewColumns {
    int count = 0;  // 2 or 4 columns summed
    ptrdiff_t offsets[4] = {0, 0, 0, 0};
    __m128i pair01 = _mm_setzero_si128();
    __m128i pair23 = _mm_setzero_si128();

    FewColumns(int width, int32_t hStart, int32_t hEnd)
    {
        const int32_t first = hStart >> 16;
        const int32_t last = hEnd >> 16;
        if (width <= 0 || first > last || last - first >= 4)
            return;
        // In 1/256 from the first column's left side, both ends fit 16 bits: column j's weight is
        // the overlap of [start, end) with [256 j, 256 (j + 1)), which is each partial or whole
        // weight above and 0 past the last column.
        const __m128i start = _mm_set1_epi16(int16_t(Frac(hStart)));
        const __m128i end = _mm_set1_epi16(int16_t(((last - first) << 8) + int32_t(Frac(hEnd))));
        const __m128i left = _mm_setr_epi16(0, 256, 512, 768, 0, 256, 512, 768);
        const __m128i right = _mm_setr_epi16(256, 512, 768, 1024, 256, 512, 768, 1024);
        __m128i weights = _mm_max_epi16(
            _mm_sub_epi16(_mm_min_epi16(end, right), _mm_max_epi16(start, left)), _mm_setzero_si128());
        // Columns outside the row weigh nothing, and read the nearest pixel inside it.
        const int32_t validFrom = std::min(std::max(-first, 0), 4);
        const int32_t validTo = std::min(std::max(width - first, 0), 4);
        const __m128i j = _mm_setr_epi16(0, 1, 2, 3, 0, 1, 2, 3);
        const __m128i valid = _mm_andnot_si128(_mm_cmplt_epi16(j, _mm_set1_epi16(int16_t(validFrom))),
                                               _mm_cmplt_epi16(j, _mm_set1_epi16(int16_t(validTo))));
        weights = _mm_and_si128(weights, valid);
        // Lanes of 32 bits holding (w0, w1) and (w2, w3), for the multiply-adds.
        pair01 = _mm_shuffle_epi32(weights, 0x00);
        pair23 = _mm_shuffle_epi32(weights, 0x55);
        for (int k = 0; k < 4; ++k)
            offsets[k] = ptrdiff_t(std::min(std::max(first + k, 0), width - 1)) * 4;
        count = last - first < 2 ? 2 : 4;
    }

    static __m128i Pair(const uint8_t* a, const uint8_t* b, __m128i weights)
    {
        int32_t bitsA, bitsB;
        std::memcpy(&bitsA, a, 4);
        std::memcpy(&bitsB, b, 4);
        const __m128i mixed = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bitsA), _mm_cvtsi32_si128(bitsB));
        return _mm_madd_epi16(_mm_unpacklo_epi8(mixed, _mm_setzero_si128()), weights);
    }

    __m128i Sum(const uint8_t* row) const
    {
        const __m128i sum = Pair(row + offsets[0], row + offsets[1], pair01);
        if (count == 2)
            return sum;
        return _mm_add_epi32(sum, Pair(row + offsets[2], row + offsets[3], pair23));
    }
};

// (row x weight) >> 8 in each lane, for a row sum below 2^23 and a weight of at most 256: split at
// bit 8, hi x weight + (lo x weight) >> 8 is the same number, and each product fits a 16 x 16 bit
// multiply-add.
inline __m128i WeightedRow(__m128i row, uint32_t weight)
{
    const __m128i w = _mm_set1_epi32(int32_t(weight));
    const __m128i hi = _mm_madd_epi16(_mm_srli_epi32(row, 8), w);
    const __m128i lo = _mm_madd_epi16(_mm_and_si128(row, _mm_set1_epi32(255)), w);
    return _mm_add_epi32(hi, _mm_srli_epi32(lo, 8));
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

// The divisions below for a narrow footprint's lanes, two channels to a register of doubles, in
// one rounding-safe product: every sum there is exact in a double (below 2^38), and the divisor is
// below 2^24, so a quotient that is not whole lies at least 2^-24 below the next integer, while
// sum x (scale / divisor) is off from the true quotient (below 256) by less than 2^-44. Adding
// 2^-32 before truncating lifts a whole quotient computed a hair low and lifts no other past its
// integer; clamping at 255 in doubles keeps quotients of big sums away from the conversion's limit.
// Each channel is so min(255, n / d) exactly.
uint32_t NarrowQuotients(__m128i lanes, int32_t hSpan, int32_t vSpan)
{
    uint64_t area = (uint64_t(uint32_t(hSpan)) * uint32_t(vSpan)) >> 16;
    if (area < 2)
        area = 2;
    const bool small = area < (uint64_t(1) << 24);
    const uint64_t divisor = small ? (area * 255) >> 8 : ((area >> 8) * 255) >> 8;
    // A power-of-two scale commutes with the rounding: n x (256 / d) is (256 n) x (1 / d).
    const __m128d factor = _mm_set1_pd((small ? 256.0 : 1.0) / double(divisor));
    const __m128d lift = _mm_set1_pd(1.0 / 4294967296.0);
    const __m128d limit = _mm_set1_pd(255.0);
    auto quotients = [&](__m128i twoLanes) {
        const __m128d q = _mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(twoLanes), factor), lift);
        return _mm_cvttpd_epi32(_mm_min_pd(q, limit));
    };
    const __m128i low = quotients(lanes);
    const __m128i high = quotients(_mm_srli_si128(lanes, 8));
    const __m128i four = _mm_unpacklo_epi64(low, high);
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(four, four), four);
    return uint32_t(_mm_cvtsi128_si32(bytes));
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
