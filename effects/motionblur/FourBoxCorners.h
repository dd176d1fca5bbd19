// Four sample boxes in SSE2 lanes, found to lie inside the source (class 0): which of them cover
// a two-by-two block of source pixels, and those blocks' corner weights and areas, so that each
// such box goes into BoxTotals without the general integration.
#pragma once
#include "effects/motionblur/BoxTotals.h"

#include <cstdint>
#include <type_traits>

#include <emmintrin.h>

struct FourBoxCorners {
    // The boxes' ends (24.8); lanes in `excluded` are taken another way and are never corners.
    inline __attribute__((always_inline)) void Plan(__m128i x0, __m128i x1, __m128i y0, __m128i y1, int32_t excluded)
    {
        const __m128i one = _mm_set1_epi32(1), fraction = _mm_set1_epi32(255), whole = _mm_set1_epi32(256);
        const __m128i c0 = _mm_srai_epi32(x0, 8), r0 = _mm_srai_epi32(y0, 8);
        const __m128i single = _mm_and_si128(_mm_cmpeq_epi32(_mm_sub_epi32(_mm_srai_epi32(x1, 8), c0), one),
                                             _mm_cmpeq_epi32(_mm_sub_epi32(_mm_srai_epi32(y1, 8), r0), one));
        corners = _mm_movemask_ps(_mm_castsi128_ps(single)) & ~excluded;
        const __m128i wl = _mm_sub_epi32(whole, _mm_and_si128(x0, fraction)), wr = _mm_and_si128(x1, fraction);
        const __m128i wt = _mm_sub_epi32(whole, _mm_and_si128(y0, fraction)), wb = _mm_and_si128(y1, fraction);
        // Only the top-left area may reach 65536, where both left and top are whole.
        small = corners & ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(wl, wt), whole)));
        // The corner areas, each below 2^16 in the low half of its lane: top left | top right << 16
        // and bottom left | bottom right << 16.
        const __m128i topLeft = _mm_mullo_epi16(wl, wt), topRight = _mm_mullo_epi16(wr, wt);
        const __m128i bottomLeft = _mm_mullo_epi16(wl, wb), bottomRight = _mm_mullo_epi16(wr, wb);
        topPairs = _mm_or_si128(topLeft, _mm_slli_epi32(topRight, 16));
        bottomPairs = _mm_or_si128(bottomLeft, _mm_slli_epi32(bottomRight, 16));
        _mm_store_si128(reinterpret_cast<__m128i*>(areas),
                        _mm_add_epi32(_mm_add_epi32(topLeft, topRight), _mm_add_epi32(bottomLeft, bottomRight)));
        _mm_store_si128(reinterpret_cast<__m128i*>(cells[0]), c0);
        _mm_store_si128(reinterpret_cast<__m128i*>(cells[1]), r0);
        _mm_store_si128(reinterpret_cast<__m128i*>(weights[0]), wl);
        _mm_store_si128(reinterpret_cast<__m128i*>(weights[1]), wr);
        _mm_store_si128(reinterpret_cast<__m128i*>(weights[2]), wt);
        _mm_store_si128(reinterpret_cast<__m128i*>(weights[3]), wb);
    }

    // Lane i's box into the totals when it covers a two-by-two block; false, with nothing added,
    // when it does not.
    template <int32_t i>
    inline __attribute__((always_inline)) bool Take(const uint32_t* const* sourceRows, BoxTotals* totals) const
    {
        if ((corners >> i & 1) == 0)
            return false;
        const uint32_t* top = sourceRows[cells[1][i]] + cells[0][i];
        const uint32_t* bottom = sourceRows[cells[1][i] + 1] + cells[0][i];
        // Lane i's pairs in every 32-bit lane, then [left x 4, right x 4].
        constexpr int kLane = i * 0x55;
        if ((small >> i & 1) != 0 &&
            totals->OpaqueCorners(
                top, bottom, _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_shuffle_epi32(topPairs, kLane), 0x00), 0x55),
                _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_shuffle_epi32(bottomPairs, kLane), 0x00), 0x55),
                uint32_t(areas[i])))
            return true;
        totals->Corners(top, bottom, uint32_t(weights[0][i]), uint32_t(weights[1][i]), uint32_t(weights[2][i]),
                        uint32_t(weights[3][i]));
        return true;
    }

    int32_t corners = 0;  // lanes whose box covers a two-by-two block
    int32_t small = 0;    // of those, the ones whose areas all fit 16 bits
    __m128i topPairs, bottomPairs;
    alignas(16) int32_t weights[4][4];  // left, right, top, bottom
    alignas(16) int32_t cells[2][4];    // the block's column and row
    alignas(16) int32_t areas[4];
};

// take(lane) for lanes 0 to 3 in order, each lane a constant so that its shuffles are fixed.
template <class Take>
inline __attribute__((always_inline)) void TakeEachLane(const Take& take)
{
    take(std::integral_constant<int32_t, 0>());
    take(std::integral_constant<int32_t, 1>());
    take(std::integral_constant<int32_t, 2>());
    take(std::integral_constant<int32_t, 3>());
}
