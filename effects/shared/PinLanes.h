// Four-lane forms of the edge pin's arithmetic, with the one-point form's exact bits.
#pragma once
#include <climits>
#include <cstdint>

#include <emmintrin.h>

// Low 32 bits of the lanes' products, the same bits signed or unsigned (SSE2 has no pmulld).
inline __m128i MultiplyLowLanes(__m128i a, __m128i b)
{
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Lanes whose offset from the base lies within 2^23 (PinCoordinate's 32-bit case). The offset is
// the wrapped 32-bit difference, which cannot fall in range by wrapping while bases stay below
// 2^31 - 2^23.
inline __m128i PinNear(__m128i offset)
{
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    const __m128i shifted = _mm_xor_si128(_mm_add_epi32(offset, _mm_set1_epi32((1 << 23) - 1)), sign);
    return _mm_cmplt_epi32(shifted, _mm_xor_si128(_mm_set1_epi32((1 << 24) - 1), sign));
}

// PinCoordinate of lanes that PinNear accepted.
inline __m128i PinNearLanes(__m128i base, __m128i offset, __m128i w)
{
    return _mm_add_epi32(base, _mm_srai_epi32(MultiplyLowLanes(_mm_srai_epi32(offset, 4), w), 8));
}

// (rowWeight x columnWeight) >> 20 of weights 0..65535 (the high words of each lane 0): the high
// half of the 16-bit product, then 4 bits more.
inline __m128i PinWeightLanes(__m128i rowWeight, __m128i columnWeights)
{
    return _mm_srli_epi32(_mm_mulhi_epu16(rowWeight, columnWeights), 4);
}

// Lanes whose offset lies within 2^19 (the usual case): offset >> 4 then fits a signed word.
inline __m128i PinSmall(__m128i offset)
{
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    const __m128i shifted = _mm_xor_si128(_mm_add_epi32(offset, _mm_set1_epi32(1 << 19)), sign);
    return _mm_cmplt_epi32(shifted, _mm_xor_si128(_mm_set1_epi32(1 << 20), sign));
}

// PinNearLanes of lanes that PinSmall accepted, given weights below 2^15: offset >> 4 is its own
// low word and its high word meets a zero weight word, so one multiply-add gives the product.
inline __m128i PinSmallLanes(__m128i base, __m128i offset, __m128i w)
{
    return _mm_add_epi32(base, _mm_srai_epi32(_mm_madd_epi16(_mm_srai_epi32(offset, 4), w), 8));
}

// The grid line count below which every base meets PinNear's bound.
const int32_t kPinLaneLines = 1 << 22;
