// The particle drawing's per-pixel rules of particle_pixels, four pixels at a time in SSE2: the
// weighted sums of the block fill and the "over" rule. Every lane gives the bytes of the one-pixel
// rule; the comments say why each step is exact.
#pragma once
#include "imaging/PixelVectors.h"

#include <emmintrin.h>

#include <cstdint>

namespace particle_lanes {

using pixel_vectors::Pixels4;

// (sum of tap x weight) >> 8 per channel, weights of 0..256 adding up to at most 256, given as the
// same 16-bit value in every word: no product nor sum passes 255 x 256, so 16-bit lanes hold them.
PIXELS_INLINE Pixels4 Mix2(Pixels4 a, __m128i wa, Pixels4 b, __m128i wb)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa),
                                      _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
    const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa),
                                       _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
    return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}

PIXELS_INLINE Pixels4 Mix4(Pixels4 a, __m128i wa, Pixels4 b, __m128i wb, Pixels4 c, __m128i wc, Pixels4 d,
                           __m128i wd)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa),
                                _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb));
    low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), wc));
    low = _mm_add_epi16(low, _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), wd));
    __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa),
                                 _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb));
    high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), wc));
    high = _mm_add_epi16(high, _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), wd));
    return _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8));
}

// Alpha becomes (alpha x scaledLevel x k) >> 16 with scaledLevel 256 for the full level (so the
// alpha is (alpha x k) >> 8) or the level itself (0..255), k 0..256, both as 32-bit lanes: alpha x
// scaledLevel stays within 16 bits, and the high half of its product with k is the shifted value.
PIXELS_INLINE Pixels4 ScaleAlpha(Pixels4 p, __m128i scaledLevel, __m128i k)
{
    const __m128i a = _mm_mullo_epi16(_mm_srli_epi32(p, 24), scaledLevel);
    const __m128i scaled = _mm_mulhi_epu16(a, k);
    return _mm_or_si128(_mm_and_si128(p, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(scaled, 24));
}

// Lane `lane` (0..3) replaced by pixel.
PIXELS_INLINE Pixels4 WithLane(Pixels4 v, int32_t lane, uint32_t pixel)
{
    alignas(16) static const uint32_t kMasks[4][4] = {
        {~0u, 0, 0, 0}, {0, ~0u, 0, 0}, {0, 0, ~0u, 0}, {0, 0, 0, ~0u}};
    const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(kMasks[lane]));
    const __m128i all = _mm_shuffle_epi32(_mm_cvtsi32_si128(int(pixel)), 0);
    return _mm_or_si128(_mm_andnot_si128(mask, v), _mm_and_si128(mask, all));
}

// n pixels (1..4) from p, or to p, touching no other pixel; the lanes past n read as 0.
PIXELS_INLINE Pixels4 LoadSome(const uint32_t* p, int32_t n)
{
    const __m128i* v = reinterpret_cast<const __m128i*>(p);
    if (n >= 4)
        return _mm_loadu_si128(v);
    if (n == 1)
        return _mm_cvtsi32_si128(int(p[0]));
    const __m128i two = _mm_loadl_epi64(v);
    return n == 2 ? two : _mm_unpacklo_epi64(two, _mm_cvtsi32_si128(int(p[2])));
}

PIXELS_INLINE void StoreSome(uint32_t* p, Pixels4 value, int32_t n)
{
    __m128i* v = reinterpret_cast<__m128i*>(p);
    if (n >= 4) {
        _mm_storeu_si128(v, value);
        return;
    }
    if (n == 1) {
        p[0] = uint32_t(_mm_cvtsi128_si32(value));
        return;
    }
    _mm_storel_epi64(v, value);
    if (n == 3)
        p[2] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(value, 8)));
}

// particle_pixels::BlendOver for four pixels: s over d.
//  - alpha 0 keeps d; alpha 255 or a transparent d gives s;
//  - an opaque d: each colour dc + (((sc - dc) x sA) >> 8) with a flooring shift, which is
//    (dc x (256 - sA) + sc x sA) >> 8, every term and the sum within 255 x 256; alpha 255;
//  - otherwise k = ((255 - sA) x dA) >> 8, na = sA + k and each colour n / na truncated, with
//    n = sA x sc + dc x k. The quotient is taken in single precision: n < 2^16 and na < 256 are
//    exact, n x r(na) with r(na) the rounded reciprocal is within 2^-15 of n / na, and a quotient
//    that is not whole lies at least 1 / 255 below the next whole number, so adding 2^-12 before
//    truncating gives the whole part exactly.
PIXELS_INLINE Pixels4 BlendOver(Pixels4 s, Pixels4 d)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i sa = _mm_srli_epi32(s, 24);
    const __m128i da = _mm_srli_epi32(d, 24);
    const __m128i keep = _mm_cmpeq_epi32(sa, zero);
    const __m128i copy = _mm_andnot_si128(keep, _mm_or_si128(_mm_cmpeq_epi32(sa, full), _mm_cmpeq_epi32(da, zero)));
    const __m128i decided = _mm_or_si128(keep, copy);
    __m128i out = _mm_or_si128(_mm_and_si128(keep, d), _mm_and_si128(copy, s));
    if (_mm_movemask_epi8(decided) == 0xFFFF)
        return out;
    const __m128i opaque = _mm_andnot_si128(decided, _mm_cmpeq_epi32(da, full));
    if (_mm_movemask_epi8(opaque) != 0) {
        // sA and 256 - sA in the four words of each pixel.
        const __m128i saWords = _mm_or_si128(sa, _mm_slli_epi32(sa, 16));
        const __m128i restWords = _mm_sub_epi16(_mm_set1_epi16(256), saWords);
        const __m128i low = _mm_add_epi16(
            _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(restWords, restWords)),
            _mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi32(saWords, saWords)));
        const __m128i high = _mm_add_epi16(
            _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(restWords, restWords)),
            _mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi32(saWords, saWords)));
        const __m128i moved = _mm_or_si128(_mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8)),
                                           _mm_set1_epi32(int(0xFF000000u)));
        out = _mm_or_si128(out, _mm_and_si128(opaque, moved));
    }
    const __m128i mixed = _mm_andnot_si128(_mm_or_si128(decided, opaque), _mm_set1_epi32(-1));
    if (_mm_movemask_epi8(mixed) != 0) {
        // Products of bytes in 32-bit lanes whose high words are 0: the 16-bit product is whole.
        const __m128i k = _mm_srli_epi32(_mm_mullo_epi16(_mm_sub_epi32(full, sa), da), 8);
        const __m128i na = _mm_add_epi32(sa, k);
        // Lanes decided above may have na 0; they are not used, but must not divide by 0.
        const __m128 r = _mm_div_ps(_mm_set1_ps(1.0f), _mm_cvtepi32_ps(_mm_or_si128(na, _mm_cmpeq_epi32(na, zero))));
        const __m128 nudge = _mm_set1_ps(1.0f / 4096.0f);
        const __m128i byte = _mm_set1_epi32(255);
        auto channel = [&](int shift) PIXELS_INLINE_LAMBDA {
            const __m128i sc = _mm_and_si128(_mm_srli_epi32(s, shift), byte);
            const __m128i dc = _mm_and_si128(_mm_srli_epi32(d, shift), byte);
            const __m128i n = _mm_add_epi32(_mm_mullo_epi16(sa, sc), _mm_mullo_epi16(dc, k));
            return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(n), r), nudge));
        };
        const __m128i blue = channel(0);
        const __m128i green = _mm_slli_epi32(channel(8), 8);
        const __m128i red = _mm_slli_epi32(channel(16), 16);
        const __m128i general = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(na, 24), red), _mm_or_si128(green, blue));
        out = _mm_or_si128(out, _mm_and_si128(mixed, general));
    }
    return out;
}

}  // namespace particle_lanes
