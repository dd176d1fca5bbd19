// Four pixels' colour channels scaled by one integer factor a pixel and raised by one term, the
// step the lights end on. SSE2 only: a file built for wider instructions must not include it, or
// the linker may keep that file's copy of these inline functions for every caller.
#pragma once
#include <emmintrin.h>
#include <cstdint>

// Four pixels' B, G, R rewritten as clamp(((x * c) >> 16) + s) from each pixel's factor x, in
// [-2^23, 2^23), and term s, a 16-bit value; the alpha kept. With x = hi * 2^16 + lo, lo the
// unsigned low half, (x * c) >> 16 is hi * c + ((lo * c) >> 16) exactly, and both fit 16 bits.
inline __m128i ScaleLightChannels(__m128i pixels, __m128i x, __m128i s)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i hi = _mm_srai_epi32(x, 16);
    const __m128i lo = _mm_srai_epi32(_mm_slli_epi32(x, 16), 16);
    // Each pixel's value in its four 16-bit lanes: pixels 0 and 1 in the first, 2 and 3 in the second.
    const __m128i hiPairs = _mm_unpacklo_epi16(_mm_packs_epi32(hi, hi), _mm_packs_epi32(hi, hi));
    const __m128i loPairs = _mm_unpacklo_epi16(_mm_packs_epi32(lo, lo), _mm_packs_epi32(lo, lo));
    const __m128i sPairs = _mm_unpacklo_epi16(_mm_packs_epi32(s, s), _mm_packs_epi32(s, s));
    const __m128i c01 = _mm_unpacklo_epi8(pixels, zero);
    const __m128i c23 = _mm_unpackhi_epi8(pixels, zero);
    const __m128i v01 = _mm_adds_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi32(hiPairs, hiPairs), c01),
                                                     _mm_mulhi_epu16(_mm_unpacklo_epi32(loPairs, loPairs), c01)),
                                       _mm_unpacklo_epi32(sPairs, sPairs));
    const __m128i v23 = _mm_adds_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi32(hiPairs, hiPairs), c23),
                                                     _mm_mulhi_epu16(_mm_unpackhi_epi32(loPairs, loPairs), c23)),
                                       _mm_unpackhi_epi32(sPairs, sPairs));
    // Saturation past 16 bits still lands on the same side of the 0..255 clamp.
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    return _mm_or_si128(_mm_and_si128(alpha, pixels), _mm_andnot_si128(alpha, _mm_packus_epi16(v01, v23)));
}
