// The blend of the per-pixel filters: each byte becomes s + (((p - s) * w) >> 8), s the unfiltered
// byte, p the filtered one, w the pixel's weight (256 or more gives p, 0 or less gives s), the
// shift arithmetic. Written as (s * (256 - w) + p * w) >> 8, which is the same number (256 s is a
// multiple of 256) and never leaves 16 bits, so four pixels go through SSE2 at once.
#pragma once
#include <cstdint>
#include <emmintrin.h>

// out[i] from unfiltered[i], filtered[i] and weights[i] for n pixels; out may be either input.
inline void BlendRowByWeights(const uint32_t* unfiltered, const uint32_t* filtered, const int32_t* weights,
                              uint32_t* out, int32_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i));
        w = _mm_packs_epi32(w, w);
        w = _mm_min_epi16(_mm_max_epi16(w, zero), full);
        const __m128i pairs = _mm_unpacklo_epi16(w, w);
        const __m128i w01 = _mm_unpacklo_epi32(pairs, pairs);
        const __m128i w23 = _mm_unpackhi_epi32(pairs, pairs);
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(unfiltered + i));
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(filtered + i));
        const __m128i lo = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_sub_epi16(full, w01)),
                          _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), w01)),
            8);
        const __m128i hi = _mm_srli_epi16(
            _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_sub_epi16(full, w23)),
                          _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), w23)),
            8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    }
    for (; i < n; ++i) {
        const int32_t w = weights[i];
        const uint32_t s = unfiltered[i], p = filtered[i];
        if (w >= 256) {
            out[i] = p;
        } else if (w <= 0) {
            out[i] = s;
        } else {
            uint32_t r = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int32_t a = int32_t((s >> shift) & 255u), b = int32_t((p >> shift) & 255u);
                r |= uint32_t((a + (((b - a) * w) >> 8)) & 255) << shift;
            }
            out[i] = r;
        }
    }
}

// out[i] = mask[i] != 0 ? chosen[i] : other[i].
inline void SelectRowByMask(const uint32_t* other, const uint32_t* chosen, const uint8_t* mask, uint32_t* out,
                            int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        out[i] = mask[i] != 0 ? chosen[i] : other[i];
}
