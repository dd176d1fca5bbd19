// The eight-lane (AVX2) forms of the box sampling steps that the quad samplers' eight-quad steps
// share: point loads, widening, corner flags, slot weights and the factors of the divisions.
// For files built for AVX2 only, whose functions run after a run-time check has found it.
#pragma once
#include "imaging/SamplerScratch.h"

#include <cstdint>

#include <immintrin.h>

// a < b, lane by lane.
inline __m256i BelowLanes8(__m256i a, __m256i b)
{
    return _mm256_cmpgt_epi32(b, a);
}

// v and h of eight consecutive points, a lane each, in order.
inline void LoadPointLanes8(const MappedPoint* p, __m256i* v, __m256i* h)
{
    const __m256 lo = _mm256_loadu_ps(reinterpret_cast<const float*>(p));
    const __m256 hi = _mm256_loadu_ps(reinterpret_cast<const float*>(p + 4));
    // Each half holds points 0, 1, 4, 5 and 2, 3, 6, 7: the middle pairs trade places.
    *v = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0))),
                                  _MM_SHUFFLE(3, 1, 2, 0));
    *h = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))),
                                  _MM_SHUFFLE(3, 1, 2, 0));
}

// BalanceSpan, lane by lane (extents not negative).
inline void BalanceLanes8(__m256i* lo, __m256i* ext, __m256i limit)
{
    const __m256i lo0 = *lo, ext0 = *ext;
    const __m256i shortfall = _mm256_max_epi32(_mm256_sub_epi32(_mm256_set1_epi32(256), ext0), _mm256_setzero_si256());
    const __m256i pad = _mm256_srai_epi32(shortfall, 1);
    const __m256i back = _mm256_andnot_si256(BelowLanes8(lo0, pad), pad);
    const __m256i forward =
        _mm256_and_si256(BelowLanes8(_mm256_add_epi32(_mm256_add_epi32(lo0, ext0), pad), limit), pad);
    *lo = _mm256_sub_epi32(lo0, back);
    *ext = _mm256_add_epi32(ext0, _mm256_add_epi32(back, forward));
}

// The eight tests as bytes 0 or 1 at `at`.
inline void StoreInsideFlags8(uint8_t* at, __m256i inside)
{
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(inside), _mm256_extracti128_si256(inside, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_and_si128(_mm_packs_epi16(words, words), _mm_set1_epi8(1)));
}

// The cover of a box's first four pixels along one axis, from the first pixel's start: slot j
// weighs the part of [lo, hi) in [256 j, 256 j + 256), as double words.
inline void SlotWeights8(__m256i start, __m256i extent, __m256i w[4])
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_and_si256(start, _mm256_set1_epi32(255));
    const __m256i hi = _mm256_add_epi32(lo, extent);
    w[0] = _mm256_sub_epi32(_mm256_min_epi32(hi, _mm256_set1_epi32(256)), lo);
    w[1] = _mm256_max_epi32(_mm256_sub_epi32(_mm256_min_epi32(hi, _mm256_set1_epi32(512)), _mm256_set1_epi32(256)),
                            zero);
    w[2] = _mm256_max_epi32(_mm256_sub_epi32(_mm256_min_epi32(hi, _mm256_set1_epi32(768)), _mm256_set1_epi32(512)),
                            zero);
    w[3] = _mm256_max_epi32(_mm256_sub_epi32(hi, _mm256_set1_epi32(768)), zero);
}

// NormalizingFactor's divisors of eight areas below 2^24 (the small form).
inline __m256i AreaDivisorLanes8(__m256i area)
{
    const __m256i t = _mm256_max_epi32(area, _mm256_set1_epi32(2));
    return _mm256_srli_epi32(_mm256_sub_epi32(_mm256_slli_epi32(t, 8), t), 8);
}

// QuotientFactor(divisor, 256) lane by lane: lanes 0 .. 3 into factors[0], 4 .. 7 into factors[1].
inline void QuotientFactorLanes8(__m256i divisor, __m256d factors[2])
{
    const __m256d scale = _mm256_set1_pd(256.0);
    const __m256i up = _mm256_set1_epi64x(1);
    const __m256d f03 = _mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_castsi256_si128(divisor)));
    const __m256d f47 = _mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_extracti128_si256(divisor, 1)));
    factors[0] = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(f03), up));
    factors[1] = _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(f47), up));
}
