// CylinderSupport::ArcSinOfX of four offsets at once, by the radius's reciprocal: the same
// quotients, table reads and interpolation, so every lane is the point-by-point result.
#pragma once
#include "imaging/LookupTables.h"
#include "mapping/CylinderSupport.h"

#include <emmintrin.h>

// The low 32 bits of each lane's product, as int32 multiplication wraps (SSE2 has no such multiply).
inline __m128i MulLow32Lanes(__m128i a, __m128i b)
{
    const __m128i even = _mm_mul_epu32(a, b);
    const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                              _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Only for a divisor with a scale (a radius inside the banded ranges). Always inlined: a call
// passes its vectors through memory and saves the caller's vector registers around it.
inline __attribute__((always_inline)) __m128i ArcSinOfXLanes(__m128i x, const CylinderSupport::ArcSinDivisor& divisor)
{
    const __m128i radius = _mm_set1_epi32(divisor.radius256);
    const __m128i low = _mm_cmpgt_epi32(x, _mm_sub_epi32(_mm_setzero_si128(), radius));
    const __m128i high = _mm_cmplt_epi32(x, radius);
    const __m128i inside = _mm_and_si128(low, high);
    // Lanes at or past the rim read the table at 0 and are replaced below. The scale is a power of
    // two: the product is a shift.
    const __m128i product =
        _mm_sll_epi32(_mm_and_si128(x, inside), _mm_cvtsi32_si128(__builtin_ctz(uint32_t(divisor.scale))));
    const __m128d inverse = _mm_set1_pd(divisor.inverse);
    const __m128d sign = _mm_set1_pd(-0.0), nudge = _mm_set1_pd(1.0 / 65536.0);
    const __m128d pLow = _mm_mul_pd(_mm_cvtepi32_pd(product), inverse);
    const __m128d pHigh = _mm_mul_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(product, _MM_SHUFFLE(1, 0, 3, 2))), inverse);
    // The nudge away from zero takes the sign of the product (never -0: a zero product gives +0).
    const __m128i qLow = _mm_cvttpd_epi32(_mm_add_pd(pLow, _mm_or_pd(_mm_and_pd(pLow, sign), nudge)));
    const __m128i qHigh = _mm_cvttpd_epi32(_mm_add_pd(pHigh, _mm_or_pd(_mm_and_pd(pHigh, sign), nudge)));
    const __m128i q = _mm_unpacklo_epi64(qLow, qHigh);
    alignas(16) int32_t n[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(n), _mm_srai_epi32(_mm_add_epi32(q, _mm_set1_epi32(65536)), 8));
    // Entries n and n + 1 of each lane in one 64-bit read.
    const int32_t* table = gArcSinRadians.items;
    const auto entries = [table](int32_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + i)); };
    const __m128i lanes01 = _mm_unpacklo_epi32(entries(n[0]), entries(n[1]));
    const __m128i lanes23 = _mm_unpacklo_epi32(entries(n[2]), entries(n[3]));
    const __m128i t0 = _mm_unpacklo_epi64(lanes01, lanes23);
    const __m128i t1 = _mm_unpackhi_epi64(lanes01, lanes23);
    const __m128i f = _mm_and_si128(q, _mm_set1_epi32(255));
    // The table's steps are under 2^13 (the steepest is the last, asin 1 - asin 255/256) and f under
    // 2^8: one 16-bit multiply gives the product.
    const __m128i theta = _mm_add_epi32(t0, _mm_srai_epi32(_mm_madd_epi16(_mm_sub_epi32(t1, t0), f), 8));
    const __m128i rim = _mm_or_si128(_mm_and_si128(high, _mm_set1_epi32(-cylinder::kHalfPi)),
                                     _mm_andnot_si128(high, _mm_set1_epi32(cylinder::kHalfPi)));
    return _mm_or_si128(_mm_and_si128(inside, theta), _mm_andnot_si128(inside, rim));
}
