// The four HSL apply modes on a vector of pixels, written once over a lane set V (four lanes of
// SSE2 here; eight of AVX2 and sixteen of AVX-512 where the processor has them, in their own
// files built for those instruction sets). Every lane runs the single-precision
// operations of RGBToHSL, PixelHue, PixelSaturation and HSLToRGB in their order; IEEE
// arithmetic then gives each lane the bits the one-pixel code gives.
#pragma once
#include "imaging/HslModeRows.h"

#include <emmintrin.h>

#include <cstdint>

// Code built for another instruction set gets names of its own, so the linker never takes one
// build's copy of an inline function for the other's.
#if defined(__AVX512F__)
#define HSL_VECTORS_BUILD avx512_build
#elif defined(__AVX2__)
#define HSL_VECTORS_BUILD avx2_build
#else
#define HSL_VECTORS_BUILD sse2_build
#endif

namespace hsl_vectors {
inline namespace HSL_VECTORS_BUILD {

#define HSL_INLINE inline __attribute__((always_inline))

// Four lanes of SSE2.
struct Sse2Lanes {
    using I = __m128i;
    using F = __m128;
    static constexpr int kLanes = 4;
    static HSL_INLINE I Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static HSL_INLINE void Store(uint32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static HSL_INLINE I Int(int32_t v) { return _mm_set1_epi32(v); }
    static HSL_INLINE F Float(float v) { return _mm_set1_ps(v); }
    static HSL_INLINE I And(I a, I b) { return _mm_and_si128(a, b); }
    static HSL_INLINE I Add(I a, I b) { return _mm_add_epi32(a, b); }
    static HSL_INLINE I Sub(I a, I b) { return _mm_sub_epi32(a, b); }
    template <int k> static HSL_INLINE I ShiftRight(I a) { return _mm_srli_epi32(a, k); }
    template <int k> static HSL_INLINE I ShiftRightSigned(I a) { return _mm_srai_epi32(a, k); }
    // Lanes whose high 16 bits are 0 (both operands) compare as 16-bit numbers.
    static HSL_INLINE I Max16(I a, I b) { return _mm_max_epi16(a, b); }
    static HSL_INLINE I Min16(I a, I b) { return _mm_min_epi16(a, b); }
    static HSL_INLINE F Add(F a, F b) { return _mm_add_ps(a, b); }
    static HSL_INLINE F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static HSL_INLINE F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static HSL_INLINE F Div(F a, F b) { return _mm_div_ps(a, b); }
    static HSL_INLINE F Min(F a, F b) { return _mm_min_ps(a, b); }
    static HSL_INLINE F Max(F a, F b) { return _mm_max_ps(a, b); }
    // Lane masks: all ones or all zeros per lane.
    using M = __m128i;
    static HSL_INLINE M Equal(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static HSL_INLINE M Less(F a, F b) { return _mm_castps_si128(_mm_cmplt_ps(a, b)); }
    static HSL_INLINE M NotLess(F a, F b) { return _mm_castps_si128(_mm_cmpge_ps(a, b)); }
    static HSL_INLINE M Both(M a, M b) { return _mm_and_si128(a, b); }
    static HSL_INLINE M Unless(M a, M b) { return _mm_andnot_si128(a, b); }   // b and not a
    static HSL_INLINE I Select(M mask, I a, I b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    static HSL_INLINE F Select(M mask, F a, F b)
    {
        const __m128 m = _mm_castsi128_ps(mask);
        return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
    }
    // v where the mask is set, else 0; and the other way round.
    static HSL_INLINE F Only(M mask, F v) { return _mm_and_ps(_mm_castsi128_ps(mask), v); }
    static HSL_INLINE F Except(M mask, F v) { return _mm_andnot_ps(_mm_castsi128_ps(mask), v); }
    static HSL_INLINE F ToFloat(I a) { return _mm_cvtepi32_ps(a); }
    static HSL_INLINE I Truncate(F a) { return _mm_cvttps_epi32(a); }
    static HSL_INLINE I Words(int16_t v) { return _mm_set1_epi16(v); }
    // Pixels from four lanes of bytes (each 0..255).
    static HSL_INLINE I Pixels(I a, I r, I g, I b)
    {
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(a, 24), _mm_slli_epi32(r, 16)),
                            _mm_or_si128(_mm_slli_epi32(g, 8), b));
    }
    // R, G, B = s + (((m - s) * w) >> 8), alpha of m, for w of 0..256 given as 2w in every
    // 16-bit lane: 128 (m - s) and 2w both fit 16 bits and the high half of their product is the
    // flooring shift.
    static HSL_INLINE I Fade(I m, I s, I doubledWeight)
    {
        const __m128i zero = _mm_setzero_si128();
        const __m128i sLow = _mm_unpacklo_epi8(s, zero), sHigh = _mm_unpackhi_epi8(s, zero);
        const __m128i low = _mm_add_epi16(
            sLow, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(m, zero), sLow), 7), doubledWeight));
        const __m128i high = _mm_add_epi16(
            sHigh, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(m, zero), sHigh), 7), doubledWeight));
        const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
        return _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(low, high)), _mm_and_si128(alpha, m));
    }
};


template <class V>
struct HslModes {
    using I = typename V::I;
    using F = typename V::F;

    struct Rgb {
        I r, g, b, max, min;
    };

    static HSL_INLINE Rgb Split(I p)
    {
        const I byte = V::Int(255);
        Rgb x;
        x.r = V::And(V::template ShiftRight<16>(p), byte);
        x.g = V::And(V::template ShiftRight<8>(p), byte);
        x.b = V::And(p, byte);
        x.max = V::Max16(V::Max16(x.r, x.g), x.b);
        x.min = V::Min16(V::Min16(x.r, x.g), x.b);
        return x;
    }

    // (max + min) * 0.5.
    static HSL_INLINE F Lightness(const Rgb& x) { return V::Mul(V::ToFloat(V::Add(x.max, x.min)), V::Float(0.5f)); }

    // (max + min) / 2 in whole numbers.
    static HSL_INLINE F MidLightness(I p)
    {
        const Rgb x = Split(p);
        return V::ToFloat(V::template ShiftRight<1>(V::Add(x.max, x.min)));
    }

    // 60 (g - b) / d, 60 ((b - r) / d + 2) or 60 ((r - g) / d + 4) as red, green or blue is the
    // maximum, tested in that order. Grey lanes come out 0 by themselves: red counts as the
    // maximum, the numerator is 0 and d is taken as 1. Adding the red lanes' offset of 0
    // changes nothing, since their quotient is never -0.
    static HSL_INLINE F Hue(const Rgb& x)
    {
        using M = typename V::M;
        const M redMax = V::Equal(x.r, x.max);
        const M greenMax = V::Unless(redMax, V::Equal(x.g, x.max));
        const I numerator =
            V::Select(redMax, V::Sub(x.g, x.b), V::Select(greenMax, V::Sub(x.b, x.r), V::Sub(x.r, x.g)));
        const I spread = V::Max16(V::Sub(x.max, x.min), V::Int(1));
        const F q = V::Div(V::ToFloat(numerator), V::ToFloat(spread));
        const F offset = V::Except(redMax, V::Sub(V::Float(4.0f), V::Only(greenMax, V::Float(2.0f))));
        return V::Mul(V::Float(60.0f), V::Add(q, offset));
    }

    // d / (max + min) at lightness up to 127.5 (max + min up to 255), else d / (510 - max - min):
    // the smaller divisor of the two. Grey lanes divide 0 by at least 1 and come out 0.
    static HSL_INLINE F Saturation(const Rgb& x)
    {
        const I sum = V::Add(x.max, x.min);
        const I divisor = V::Max16(V::Min16(sum, V::Sub(V::Int(510), sum)), V::Int(1));
        return V::Div(V::ToFloat(V::Sub(x.max, x.min)), V::ToFloat(divisor));
    }

    // The hue truncated to whole degrees, 360 added when negative.
    static HSL_INLINE F WholeHue(I p)
    {
        I h = V::Truncate(Hue(Split(p)));
        h = V::Add(h, V::And(V::template ShiftRightSigned<31>(h), V::Int(360)));
        return V::ToFloat(h);
    }

    // One channel of HSLToRGB. The one-pixel code first brings the hue into 0..360 by whole
    // turns; the hues handed here need at most one turn, and only the ones named (kAddTurn for
    // hues that may be negative, kTakeTurn for hues that may reach 360). No hue here is -0, so
    // adding a turn of 0 changes nothing. The rising part (h < 60) and the falling part
    // (180 <= h < 240) share one interpolation over t = min(h, 240 - h), which is h and 240 - h
    // there; from 240 on t is not positive and, taken as 0, gives m1 with its integer part.
    // m1 and m2 lie within 0..255, so the truncation needs no wrap to a byte.
    template <bool kAddTurn, bool kTakeTurn>
    static HSL_INLINE I Channel(F h, F m1, F m2, F span)
    {
        const F turn = V::Float(360.0f);
        if (kAddTurn)
            h = V::Add(h, V::Only(V::Less(h, V::Float(0.0f)), turn));
        if (kTakeTurn)
            h = V::Sub(h, V::Only(V::NotLess(h, turn), turn));
        const F t = V::Max(V::Min(h, V::Sub(V::Float(240.0f), h)), V::Float(0.0f));
        const F ramp = V::Add(m1, V::Mul(V::Mul(span, t), V::Float(1.0f / 60.0f)));
        const typename V::M top = V::Both(V::NotLess(h, V::Float(60.0f)), V::Less(h, V::Float(180.0f)));
        return V::Truncate(V::Select(top, m2, ramp));
    }

    // HSLToRGB with the alpha byte in alpha's low 8 bits. Saturation 0 needs no case of its own:
    // m1 = m2 = lightness then, so every channel is the truncated lightness. Hues come from
    // RGBToHSL (-60..300) or, with kWholeHue, from PixelHue (0..359); red's is 120 more, blue's
    // 120 less.
    template <bool kWholeHue>
    static HSL_INLINE I FromHsl(F hue, F saturation, F l, I alpha)
    {
        const F m2 = V::Select(V::Less(l, V::Float(127.5f)), V::Mul(l, V::Add(V::Float(1.0f), saturation)),
                               V::Sub(V::Add(l, V::Mul(V::Float(255.0f), saturation)), V::Mul(l, saturation)));
        const F m1 = V::Sub(V::Mul(V::Float(2.0f), l), m2);
        const F span = V::Sub(m2, m1);
        const F third = V::Float(120.0f);
        const I r = Channel<false, true>(V::Add(hue, third), m1, m2, span);
        const I g = Channel<!kWholeHue, false>(hue, m1, m2, span);
        const I b = Channel<true, false>(V::Sub(hue, third), m1, m2, span);
        return V::Pixels(alpha, r, g, b);
    }

    // The source's saturation and lightness with the destination's whole hue; source alpha.
    static HSL_INLINE I DestinationHue(I s, I d)
    {
        const Rgb x = Split(s);
        return FromHsl<true>(WholeHue(d), Saturation(x), Lightness(x), V::template ShiftRight<24>(s));
    }

    // The source's hue and lightness with the destination's saturation; source alpha.
    static HSL_INLINE I DestinationSaturation(I s, I d)
    {
        const Rgb x = Split(s);
        return FromHsl<false>(Hue(x), Saturation(Split(d)), Lightness(x), V::template ShiftRight<24>(s));
    }

    // The destination's hue and saturation with the source's whole lightness; destination alpha.
    static HSL_INLINE I SourceLightness(I s, I d)
    {
        const Rgb x = Split(d);
        return FromHsl<false>(Hue(x), Saturation(x), MidLightness(s), V::template ShiftRight<24>(d));
    }

    // The source's hue and saturation with the destination's whole lightness; source alpha.
    static HSL_INLINE I DestinationLightness(I s, I d)
    {
        const Rgb x = Split(s);
        return FromHsl<false>(Hue(x), Saturation(x), MidLightness(d), V::template ShiftRight<24>(s));
    }

    // The results of mode 17..20 for count pixels (a whole number of vectors) with the two
    // fades, into out; out may be layer itself.
    template <int kMode>
    static void Rows(const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count, const HslRowWeights& w)
    {
        // A mix weight of 256 or more keeps the layer, whatever the mode gives.
        const bool keepsLayer = w.mix >= 256, mixes = w.mix > 0 && !keepsLayer, fades = w.opacity < 256;
        const I mixWeight = V::Words(int16_t(mixes ? 2 * w.mix : 0));
        const I opacityWeight = V::Words(int16_t(fades ? 2 * w.opacity : 0));
        for (int32_t i = 0; i < count; i += V::kLanes) {
            const I s = V::Load(src + i), l = V::Load(layer + i);
            I m;
            if (keepsLayer)
                m = l;
            else if (kMode == 17)
                m = DestinationHue(s, l);
            else if (kMode == 18)
                m = DestinationSaturation(s, l);
            else if (kMode == 19)
                m = SourceLightness(s, l);
            else
                m = DestinationLightness(s, l);
            if (mixes)
                m = V::Fade(l, m, mixWeight);
            if (fades)
                m = V::Fade(m, s, opacityWeight);
            V::Store(out + i, m);
        }
    }
};

}  // namespace HSL_VECTORS_BUILD
}  // namespace hsl_vectors
