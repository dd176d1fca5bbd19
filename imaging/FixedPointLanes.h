// SSE2 helpers of the fixed-point blur kernels: four 32-bit channel lanes (blue, green, red,
// alpha) of one pixel.
#pragma once
#include <emmintrin.h>

#include <cstdint>

// One pixel's bytes as four 32-bit lanes.
inline __m128i PixelLanes(uint32_t p)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(p)), zero), zero);
}

// (lane x scale + bias) >> shift in each lane, packed back to a pixel. Lanes and scale are not
// negative and lane x scale + bias stays below 2^32, so the low halves of the unsigned products
// are exact; results above 255 saturate.
template <int Shift>
inline uint32_t ScaleLanesToPixel(__m128i lanes, __m128i scale, __m128i bias)
{
    const __m128i even = _mm_mul_epu32(lanes, scale);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(lanes, 32), scale);
    __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                         _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    product = _mm_srli_epi32(_mm_add_epi32(product, bias), Shift);
    const __m128i words = _mm_packs_epi32(product, product);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
}
