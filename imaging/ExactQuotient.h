// floor(n / d) of non-negative integers by one multiplication: with r the double just above 1 / d
// (1.0 / d correctly rounded, then one step up, so r exceeds 1 / d by less than 2^-51 of it),
// n x r rounds to at least n / d and, while (n / d + 1) x d stays below 2^51, to less than the next
// integer. Truncating the product then gives the exact quotient.
#pragma once
#include <cstdint>

#include <emmintrin.h>

// The double just above 1 / d (d > 0) times scale (a power of two): multiplying n by it and
// truncating gives floor(n x scale / d) within the bounds above.
// Both lanes hold it; the step up stays in the vector register (a 32-bit build would otherwise
// round-trip the double through memory).
inline __m128d QuotientFactor(uint32_t d, double scale)
{
    const __m128d inverse = _mm_div_sd(_mm_set_sd(scale), _mm_set_sd(double(d)));
    const __m128i up = _mm_add_epi64(_mm_castpd_si128(inverse), _mm_set_epi32(0, 0, 0, 1));
    return _mm_unpacklo_pd(_mm_castsi128_pd(up), _mm_castsi128_pd(up));
}

// floor(n x scale / d) of two lanes (n and the quotients below 2^31) given QuotientFactor(d, scale).
inline __m128i FloorQuotients(__m128i n, __m128d factor)
{
    return _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(n), factor));
}
