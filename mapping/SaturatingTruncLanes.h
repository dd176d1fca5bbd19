// SaturatingTrunc of four floats at once: no number gives 0, 2^31 and above the largest int32,
// -2^31 and below the smallest, anything else truncated towards zero.
#pragma once
#include <emmintrin.h>

inline __m128i SaturatingTruncLanes(__m128 v)
{
    // The conversion gives the smallest int32 for no number and for anything out of range.
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(2147483648.0f)));
    const __m128i none = _mm_castps_si128(_mm_cmpunord_ps(v, v));
    const __m128i capped = _mm_or_si128(_mm_andnot_si128(high, t), _mm_and_si128(high, _mm_set1_epi32(0x7FFFFFFF)));
    return _mm_andnot_si128(none, capped);
}
