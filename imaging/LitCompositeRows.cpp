#include "imaging/LitCompositeRows.h"

#include <emmintrin.h>

namespace {

inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

inline int LaneBits(__m128i mask)
{
    return _mm_movemask_ps(_mm_castsi128_ps(mask));
}

// Two pixels' B, G, R, A widened to 16 bits, over an opaque destination:
// d + floor((s - d) * sa / 256). The product needs 17 bits, so its bits 8 to 23 are put together
// from the low and the high half of the 16-bit multiply.
inline __m128i TowardSource(__m128i s16, __m128i d16, __m128i alpha16)
{
    const __m128i difference = _mm_sub_epi16(s16, d16);
    const __m128i high = _mm_mulhi_epi16(difference, alpha16);
    const __m128i low = _mm_mullo_epi16(difference, alpha16);
    return _mm_add_epi16(d16, _mm_or_si128(_mm_slli_epi16(high, 8), _mm_srli_epi16(low, 8)));
}

// Four pixels with source alpha 1 to 254 over an opaque destination.
inline __m128i OverOpaque(__m128i s, __m128i d, __m128i sa)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i alphaPairs = _mm_or_si128(sa, _mm_slli_epi32(sa, 16));
    const __m128i low = TowardSource(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero),
                                     _mm_unpacklo_epi32(alphaPairs, alphaPairs));
    const __m128i high = TowardSource(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero),
                                      _mm_unpackhi_epi32(alphaPairs, alphaPairs));
    return _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(int32_t(0xFF000000u)));
}

// Four pixels with source and destination alpha both 1 to 254: the new alpha a = sa + l with
// l = (255 - sa) * da >> 8, each colour (sa * s + l * d) / a. The numerator stays below 2^16 and a
// below 255, so (numerator + 1/2) times the float reciprocal of a lies at least 1/508 inside the
// integer quotient's interval and truncates to it exactly.
inline __m128i OverPartial(__m128i s, __m128i d, __m128i sa, __m128i da)
{
    const __m128i byteMask = _mm_set1_epi32(255);
    // Every product below is under 2^16 and the high halves of the lanes are 0, so the 16-bit
    // multiply gives each lane's whole product.
    const __m128i l = _mm_srli_epi32(_mm_mullo_epi16(_mm_sub_epi32(byteMask, sa), da), 8);
    const __m128i a = _mm_add_epi32(sa, l);
    const __m128 reciprocal = _mm_div_ps(_mm_set1_ps(1.0f), _mm_cvtepi32_ps(a));
    const __m128 half = _mm_set1_ps(0.5f);
    __m128i out = _mm_slli_epi32(a, 24);
    for (int shift = 0; shift < 24; shift += 8) {
        const __m128i sc = _mm_and_si128(_mm_srli_epi32(s, shift), byteMask);
        const __m128i dc = _mm_and_si128(_mm_srli_epi32(d, shift), byteMask);
        const __m128i numerator = _mm_add_epi32(_mm_mullo_epi16(sa, sc), _mm_mullo_epi16(l, dc));
        const __m128i q =
            _mm_cvttps_epi32(_mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(numerator), half), reciprocal));
        out = _mm_or_si128(out, _mm_slli_epi32(q, shift));
    }
    return out;
}

// Four source pixels, their alpha already scaled, over four destination pixels.
inline void Over4(uint32_t* destination, __m128i s, __m128i sa)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i clear = _mm_cmpeq_epi32(sa, zero);
    const int clearBits = LaneBits(clear);
    if (clearBits == 15)
        return;
    const __m128i opaque = _mm_cmpeq_epi32(sa, full);
    if (LaneBits(opaque) == 15) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), s);
        return;
    }
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(destination));
    const __m128i da = _mm_srli_epi32(d, 24);
    // A clear source leaves the destination; an opaque source or a clear destination takes the
    // source whole.
    const __m128i copy = _mm_andnot_si128(clear, _mm_or_si128(opaque, _mm_cmpeq_epi32(da, zero)));
    const __m128i kept = _mm_or_si128(clear, copy);
    __m128i result = Select(copy, s, d);
    const int keptBits = LaneBits(kept);
    if (keptBits != 15) {
        const __m128i opaqueBelow = _mm_andnot_si128(kept, _mm_cmpeq_epi32(da, full));
        const int opaqueBelowBits = LaneBits(opaqueBelow);
        if (opaqueBelowBits != 0)
            result = Select(opaqueBelow, OverOpaque(s, d, sa), result);
        if ((keptBits | opaqueBelowBits) != 15) {
            const __m128i partial = _mm_andnot_si128(_mm_or_si128(kept, opaqueBelow), _mm_set1_epi32(-1));
            result = Select(partial, OverPartial(s, d, sa, da), result);
        }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), result);
}

inline __m128i WithAlpha(__m128i s, __m128i alpha)
{
    return _mm_or_si128(_mm_and_si128(s, _mm_set1_epi32(0x00FFFFFF)), _mm_slli_epi32(alpha, 24));
}

// The low 16 bits of each lane's product a * b, for lanes whose high halves are 0.
inline __m128i LowProduct(__m128i a, __m128i b)
{
    return _mm_mullo_epi16(a, b);
}

void UnmaskedRow(uint32_t* destination, const uint32_t* source, int32_t groups, uint32_t opacity)
{
    const __m128i opacityLanes = _mm_set1_epi32(int32_t(opacity));
    const bool scaled = opacity != 255;
    for (int32_t g = 0; g < groups; ++g) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * g));
        __m128i sa = _mm_srli_epi32(s, 24);
        if (scaled) {
            // ((opacity * a) >> 8) & 255 is bits 8 to 15 of the product.
            sa = _mm_srli_epi32(LowProduct(sa, opacityLanes), 8);
            s = WithAlpha(s, sa);
        }
        Over4(destination + 4 * g, s, sa);
    }
}

void MaskedRow(uint32_t* destination, const uint32_t* source, const uint32_t* mask, int32_t groups,
               uint32_t opacity)
{
    const __m128i opacityLanes = _mm_set1_epi32(int32_t(opacity));
    const __m128i full = _mm_set1_epi32(255);
    const __m128i zero = _mm_setzero_si128();
    for (int32_t g = 0; g < groups; ++g) {
        const __m128i ma = _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + 4 * g)), 24);
        const __m128i maskFull = _mm_cmpeq_epi32(ma, full);
        const int maskFullBits = LaneBits(maskFull);
        // A clear mask under a 16-bit opacity leaves (opacity * 0) >> 8 = 0: nothing drawn.
        if (LaneBits(_mm_cmpeq_epi32(ma, zero)) == 15)
            continue;
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * g));
        __m128i sa = _mm_srli_epi32(s, 24);
        if (maskFullBits != 15 || opacity != 255) {
            // e = (opacity * m) >> 8, bits 8 to 23 of a product below 2^24; the opacity where
            // the mask is full.
            const __m128i low = LowProduct(ma, opacityLanes);
            const __m128i high = _mm_mulhi_epu16(ma, opacityLanes);
            __m128i e = _mm_or_si128(_mm_slli_epi32(high, 8), _mm_srli_epi32(low, 8));
            e = Select(maskFull, opacityLanes, e);
            const __m128i scaledAlpha = _mm_srli_epi32(LowProduct(e, sa), 8);
            sa = Select(_mm_cmpeq_epi32(e, full), sa, scaledAlpha);
            s = WithAlpha(s, sa);
        }
        Over4(destination + 4 * g, s, sa);
    }
}

}  // namespace

void CompositeOverRow(uint32_t* destination, const uint32_t* source, const uint32_t* mask, int32_t count,
                      uint32_t opacity)
{
    if (count <= 0)
        return;
    opacity &= 0xFFFFu;
    int32_t done = 0;
    // A source or mask in the destination's own row, further left, goes one pixel at a time.
    if (!ReadsAfterWrite(source, destination, count) && !ReadsAfterWrite(mask, destination, count)) {
        const int32_t groups = count / 4;
        if (mask == nullptr)
            UnmaskedRow(destination, source, groups, opacity);
        else
            MaskedRow(destination, source, mask, groups, opacity);
        done = 4 * groups;
    }
    for (int32_t x = done; x < count; ++x)
        CompositeOverPixel(destination + x, source[x], mask == nullptr ? int32_t(opacity) : MaskedOpacity(opacity, mask[x]));
}
