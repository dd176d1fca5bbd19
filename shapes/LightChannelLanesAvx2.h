// Eight pixels' colour channels scaled by one integer factor a pixel and raised by one term, the
// step the lights end on, in AVX2: LightChannelLanes.h's four-lane steps in each 128-bit half. Only
// files built for AVX2 may include it, and they run it only once the processor is known to have it.
#pragma once
#include <immintrin.h>
#include <cstdint>

// Eight pixels' B, G, R rewritten as clamp(((x * c) >> 16) + s), the alpha kept (see
// ScaleLightChannels for the ranges and why the split product is exact).
inline __m256i ScaleLightChannelsEight(__m256i pixels, __m256i x, __m256i s)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i hi = _mm256_srai_epi32(x, 16);
    const __m256i lo = _mm256_srai_epi32(_mm256_slli_epi32(x, 16), 16);
    const __m256i hiPairs = _mm256_unpacklo_epi16(_mm256_packs_epi32(hi, hi), _mm256_packs_epi32(hi, hi));
    const __m256i loPairs = _mm256_unpacklo_epi16(_mm256_packs_epi32(lo, lo), _mm256_packs_epi32(lo, lo));
    const __m256i sPairs = _mm256_unpacklo_epi16(_mm256_packs_epi32(s, s), _mm256_packs_epi32(s, s));
    const __m256i c01 = _mm256_unpacklo_epi8(pixels, zero);
    const __m256i c23 = _mm256_unpackhi_epi8(pixels, zero);
    const __m256i v01 = _mm256_adds_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi32(hiPairs, hiPairs), c01),
                         _mm256_mulhi_epu16(_mm256_unpacklo_epi32(loPairs, loPairs), c01)),
        _mm256_unpacklo_epi32(sPairs, sPairs));
    const __m256i v23 = _mm256_adds_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi32(hiPairs, hiPairs), c23),
                         _mm256_mulhi_epu16(_mm256_unpackhi_epi32(loPairs, loPairs), c23)),
        _mm256_unpackhi_epi32(sPairs, sPairs));
    // Saturation past 16 bits still lands on the same side of the 0..255 clamp.
    const __m256i alpha = _mm256_set1_epi32(int32_t(0xFF000000u));
    return _mm256_or_si256(_mm256_and_si256(alpha, pixels), _mm256_andnot_si256(alpha, _mm256_packus_epi16(v01, v23)));
}
