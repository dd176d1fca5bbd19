// Area sums of narrow footprints (at most four source columns) in SSE2 lanes, shared by the
// span sampler and the distorter's run sampler so both give the same bytes.
#pragma once
#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace narrow_footprint {

// Weight of the partial pixel below x, in 1/256.
inline uint32_t Frac(int32_t x)
{
    return uint32_t(x >> 8) & 255u;
}

// x in all eight 16-bit lanes, built from a 32-bit move: a 16-bit store read back as 32 bits
// stalls the load.
inline __m128i Broadcast16(int32_t x)
{
    return _mm_shuffle_epi32(_mm_cvtsi32_si128(int32_t((uint32_t(x) & 0xFFFFu) * 0x10001u)), 0);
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

    // Inlined always: made once a footprint, its call cost as much as its work.
    __attribute__((always_inline)) FewColumns(int width, int32_t hStart, int32_t hEnd)
    {
        const int32_t first = hStart >> 16;
        const int32_t last = hEnd >> 16;
        if (width <= 0 || first > last || last - first >= 4)
            return;
        // In 1/256 from the first column's left side, both ends fit 16 bits: column j's weight is
        // the overlap of [start, end) with [256 j, 256 (j + 1)), which is each partial or whole
        // weight above and 0 past the last column.
        const __m128i start = Broadcast16(int32_t(Frac(hStart)));
        const __m128i end = Broadcast16(((last - first) << 8) + int32_t(Frac(hEnd)));
        const __m128i left = _mm_setr_epi16(0, 256, 512, 768, 0, 256, 512, 768);
        const __m128i right = _mm_setr_epi16(256, 512, 768, 1024, 256, 512, 768, 1024);
        __m128i weights = _mm_max_epi16(
            _mm_sub_epi16(_mm_min_epi16(end, right), _mm_max_epi16(start, left)), _mm_setzero_si128());
        // Columns outside the row weigh nothing, and read the nearest pixel inside it.
        const int32_t validFrom = std::min(std::max(-first, 0), 4);
        const int32_t validTo = std::min(std::max(width - first, 0), 4);
        const __m128i j = _mm_setr_epi16(0, 1, 2, 3, 0, 1, 2, 3);
        const __m128i valid = _mm_andnot_si128(_mm_cmplt_epi16(j, Broadcast16(validFrom)),
                                               _mm_cmplt_epi16(j, Broadcast16(validTo)));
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

// The divisions below for a narrow footprint's lanes, two channels to a register of doubles, in
// one rounding-safe product: every sum there is exact in a double (below 2^38), and the divisor is
// below 2^24, so a quotient that is not whole lies at least 2^-24 below the next integer, while
// sum x (scale / divisor) is off from the true quotient (below 256) by less than 2^-44. Adding
// 2^-32 before truncating lifts a whole quotient computed a hair low and lifts no other past its
// integer; clamping at 255 in doubles keeps quotients of big sums away from the conversion's limit.
// Each channel is so min(255, n / d) exactly, given the scale over the divisor.
inline uint32_t ScaledQuotients(__m128i lanes, double scaleOverDivisor)
{
    const __m128d factor = _mm_set1_pd(scaleOverDivisor);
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

// The quotients above with the divisor and scale of the footprint's area.
inline uint32_t NarrowQuotients(__m128i lanes, int32_t hSpan, int32_t vSpan)
{
    uint64_t area = (uint64_t(uint32_t(hSpan)) * uint32_t(vSpan)) >> 16;
    if (area < 2)
        area = 2;
    const bool small = area < (uint64_t(1) << 24);
    const uint64_t divisor = small ? (area * 255) >> 8 : ((area >> 8) * 255) >> 8;
    // A power-of-two scale commutes with the rounding: n x (256 / d) is (256 n) x (1 / d).
    return ScaledQuotients(lanes, (small ? 256.0 : 1.0) / double(divisor));
}

}  // namespace narrow_footprint
