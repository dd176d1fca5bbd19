// The HSL round trip of Hue/Sat/Lightness and of Invert's hue, saturation and lightness on a group
// of pixels at a time, written once over a lane set V (four pixels of SSE2 here, eight of AVX2 in a
// file built for it). Lightness and saturation come from the largest and smallest channel alone,
// so their two levels m1 and m2 are read from a table made once per render (HslAdjustTable). The
// hue is worked in single-precision lanes: each of its steps in the one-pixel code is one sum,
// product or quotient of two single-precision numbers formed in double and then stored as single,
// and double has more than twice single's bits, so that rounding twice gives the single
// operation's own bits. The one step that is two operations, a quotient plus the sextant's 2 or 4,
// is taken as one quotient (numerator + 2 or 4 times the divisor) / divisor: a quotient of small
// integers lies nowhere near a halfway point between singles, so both round alike. A channel's
// ramp from m1 to m2 stays in double lanes, as in the one-pixel code. Callers send only shifts that
// keep every hue within one turn of 0..360 and are numbers (HslAdjustLanesFit).
#pragma once
#include "filters/color/HslAdjustLanes.h"

#include <emmintrin.h>

#include <cstdint>

// Code built for another instruction set gets names of its own, so the linker never takes one
// build's copy of an inline function for the other's.
#if defined(__AVX2__)
#define HSL_ADJUST_BUILD avx2_build
#else
#define HSL_ADJUST_BUILD sse2_build
#endif

namespace hsl_adjust {
inline namespace HSL_ADJUST_BUILD {

#define HSL_ADJUST_INLINE inline __attribute__((always_inline))

// Four pixels of SSE2: four single lanes, two double lanes at a time for the ramps.
struct Sse2Lanes {
    using I = __m128i;
    using F = __m128;
    static constexpr int kPixels = 4;
    static HSL_ADJUST_INLINE I Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static HSL_ADJUST_INLINE void Store(uint32_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static HSL_ADJUST_INLINE I Int(int32_t v) { return _mm_set1_epi32(v); }
    static HSL_ADJUST_INLINE I And(I a, I b) { return _mm_and_si128(a, b); }
    static HSL_ADJUST_INLINE I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }  // b and not a
    static HSL_ADJUST_INLINE I Or(I a, I b) { return _mm_or_si128(a, b); }
    static HSL_ADJUST_INLINE I Add(I a, I b) { return _mm_add_epi32(a, b); }
    static HSL_ADJUST_INLINE I Sub(I a, I b) { return _mm_sub_epi32(a, b); }
    template <int k> static HSL_ADJUST_INLINE I ShiftLeft(I a) { return _mm_slli_epi32(a, k); }
    template <int k> static HSL_ADJUST_INLINE I ShiftRight(I a) { return _mm_srli_epi32(a, k); }
    // Lanes whose high 16 bits are 0 (both operands) as 16-bit numbers; the product's low 16 bits.
    static HSL_ADJUST_INLINE I Max16(I a, I b) { return _mm_max_epi16(a, b); }
    static HSL_ADJUST_INLINE I Min16(I a, I b) { return _mm_min_epi16(a, b); }
    static HSL_ADJUST_INLINE I Multiply16(I a, I b) { return _mm_mullo_epi16(a, b); }
    static HSL_ADJUST_INLINE I Equal(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static HSL_ADJUST_INLINE I Select(I mask, I a, I b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

    static HSL_ADJUST_INLINE F Float(float v) { return _mm_set1_ps(v); }
    static HSL_ADJUST_INLINE F ToFloat(I a) { return _mm_cvtepi32_ps(a); }
    static HSL_ADJUST_INLINE I Truncate(F a) { return _mm_cvttps_epi32(a); }
    static HSL_ADJUST_INLINE F Add(F a, F b) { return _mm_add_ps(a, b); }
    static HSL_ADJUST_INLINE F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static HSL_ADJUST_INLINE F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static HSL_ADJUST_INLINE F Div(F a, F b) { return _mm_div_ps(a, b); }
    static HSL_ADJUST_INLINE F Min(F a, F b) { return _mm_min_ps(a, b); }
    static HSL_ADJUST_INLINE F Max(F a, F b) { return _mm_max_ps(a, b); }
    static HSL_ADJUST_INLINE I Less(F a, F b) { return _mm_castps_si128(_mm_cmplt_ps(a, b)); }
    static HSL_ADJUST_INLINE I NotLess(F a, F b) { return _mm_castps_si128(_mm_cmpge_ps(a, b)); }
    // v where the mask is set, else 0.
    static HSL_ADJUST_INLINE F Only(I mask, F v) { return _mm_and_ps(_mm_castsi128_ps(mask), v); }

    // The levels of four table entries (indices below 65,536).
    static HSL_ADJUST_INLINE void Levels(const HslLevels* table, I index, F& m1, F& m2)
    {
        const __m128i e0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + _mm_extract_epi16(index, 0)));
        const __m128i e1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + _mm_extract_epi16(index, 2)));
        const __m128i e2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + _mm_extract_epi16(index, 4)));
        const __m128i e3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + _mm_extract_epi16(index, 6)));
        const __m128 low = _mm_castsi128_ps(_mm_unpacklo_epi64(e0, e1));
        const __m128 high = _mm_castsi128_ps(_mm_unpacklo_epi64(e2, e3));
        m1 = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
        m2 = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    }

    // m1 and m2 - m1 in double, two lanes at a time.
    struct Ramp {
        __m128d lower[2], span[2];
    };
    static HSL_ADJUST_INLINE Ramp MakeRamp(F m1, F m2)
    {
        Ramp r;
        r.lower[0] = _mm_cvtps_pd(m1);
        r.lower[1] = _mm_cvtps_pd(_mm_movehl_ps(m1, m1));
        r.span[0] = _mm_sub_pd(_mm_cvtps_pd(m2), r.lower[0]);
        r.span[1] = _mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(m2, m2)), r.lower[1]);
        return r;
    }
    // m1 + (m2 - m1) t / 60 as the one-pixel code forms it, truncated.
    static HSL_ADJUST_INLINE I Along(const Ramp& r, F t)
    {
        const __m128d sixtieth = _mm_set1_pd(double(1.0f / 60.0f));
        const __m128d low = _mm_add_pd(r.lower[0], _mm_mul_pd(_mm_mul_pd(r.span[0], _mm_cvtps_pd(t)), sixtieth));
        const __m128d high =
            _mm_add_pd(r.lower[1], _mm_mul_pd(_mm_mul_pd(r.span[1], _mm_cvtps_pd(_mm_movehl_ps(t, t))), sixtieth));
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
    }
};

template <class V, HslAdjustment kind>
struct HslAdjust {
    using I = typename V::I;
    using F = typename V::F;

    // One channel's level: the hue wrapped by one turn at most, then m2 from 60 to 180 degrees,
    // else the ramp at min(h, 240 - h). That is h on the rise below 60 and 240 - h on the fall
    // from 180 to 240; from 240 on it is not positive, and taken as 0 the ramp gives m1 itself.
    // 240 - h is exact where it is used. No hue here is -0, and adding a turn of 0 to the others
    // changes nothing. A turn that no hue of the channel can need is not tried.
    static HSL_ADJUST_INLINE I Channel(F hue, const typename V::Ramp& ramp, I upper, bool mayAdd, bool mayTake)
    {
        const F turn = V::Float(360.0f);
        F h = hue;
        if (mayAdd)
            h = V::Add(h, V::Only(V::Less(h, V::Float(0.0f)), turn));
        if (mayTake)
            h = V::Sub(h, V::Only(V::NotLess(h, turn), turn));
        const F t = V::Max(V::Min(h, V::Sub(V::Float(240.0f), h)), V::Float(0.0f));
        const I top = V::AndNot(V::NotLess(h, V::Float(180.0f)), V::NotLess(h, V::Float(60.0f)));
        return V::Select(top, upper, V::Along(ramp, t));
    }

    // Which turns each channel's hues may need: red, green, blue, a turn added (below 0) and one
    // taken (above 360). Unshifted hues lie in -60..300, inverted ones in 60..420, and their
    // channels' 120 either way. A turn added that rounds to 360 itself needs none taken: 360 gives
    // what 0 gives, m1.
    struct Turns {
        bool add[3], take[3];
    };
    static Turns TurnsFor(float hueShift)
    {
        if (kind == HslAdjustment::kInvertHue)
            return Turns{{false, false, true}, {true, true, false}};
        if (kind != HslAdjustment::kShift)
            return Turns{{false, true, true}, {true, false, false}};
        // Rounding keeps the order of sums, so the ends of the range bound every hue.
        const float low = hueShift + -60.0f, high = hueShift + 300.0f;
        const float lows[3] = {low + 120.0f, low, low - 120.0f}, highs[3] = {high + 120.0f, high, high - 120.0f};
        Turns turns;
        for (int c = 0; c < 3; ++c) {
            turns.add[c] = lows[c] < 0.0f;
            turns.take[c] = highs[c] > 360.0f;
        }
        return turns;
    }

    // count (a multiple of V::kPixels) pixels from source to destination, which may be the same
    // row; alpha kept.
    static void Rows(const HslLevels* table, float hueShift, const uint32_t* source, uint32_t* destination,
                     int32_t count)
    {
        const I byte = V::Int(255);
        const F shift = V::Float(hueShift);
        const Turns turns = TurnsFor(hueShift);
        for (int32_t i = 0; i < count; i += V::kPixels) {
            const I p = V::Load(source + i);
            const I r = V::And(V::template ShiftRight<16>(p), byte);
            const I g = V::And(V::template ShiftRight<8>(p), byte);
            const I b = V::And(p, byte);
            const I mx = V::Max16(V::Max16(r, g), b);
            const I mn = V::Min16(V::Min16(r, g), b);
            const I d = V::Sub(mx, mn);
            // Entry mx (mx + 1) / 2 + mn; the product stays below 65,536.
            const I index = V::Add(V::template ShiftRight<1>(V::Multiply16(mx, V::Add(mx, V::Int(1)))), mn);
            F m1, m2;
            V::Levels(table, index, m1, m2);

            // Red the largest first, then green, then blue: (g - b) / d, (b - r) / d + 2 or
            // (r - g) / d + 4, the sum taken into the numerator. Grey lanes divide 0 by 1.
            const I redTop = V::Equal(r, mx);
            const I greenTop = V::AndNot(redTop, V::Equal(g, mx));
            const I blueTop = V::AndNot(V::Or(redTop, greenTop), V::Int(-1));
            const I numerator =
                V::Add(V::Select(redTop, V::Sub(g, b), V::Select(greenTop, V::Sub(b, r), V::Sub(r, g))),
                       V::Or(V::And(greenTop, V::template ShiftLeft<1>(d)), V::And(blueTop, V::template ShiftLeft<2>(d))));
            const F f = V::Div(V::ToFloat(numerator), V::ToFloat(V::Max16(d, V::Int(1))));
            F h = V::Mul(f, V::Float(60.0f));
            if (kind == HslAdjustment::kShift)
                h = V::Add(shift, h);
            else if (kind == HslAdjustment::kInvertHue)
                h = V::Sub(V::Float(360.0f), h);

            const typename V::Ramp ramp = V::MakeRamp(m1, m2);
            const I upper = V::Truncate(m2);
            const I red = Channel(V::Add(h, V::Float(120.0f)), ramp, upper, turns.add[0], turns.take[0]);
            const I green = Channel(h, ramp, upper, turns.add[1], turns.take[1]);
            const I blue = Channel(V::Sub(h, V::Float(120.0f)), ramp, upper, turns.add[2], turns.take[2]);
            const I out = V::Or(V::Or(V::template ShiftLeft<16>(V::And(red, byte)), V::template ShiftLeft<8>(V::And(green, byte))),
                                V::Or(V::And(blue, byte), V::AndNot(V::Int(0x00FFFFFF), p)));
            V::Store(destination + i, out);
        }
    }
};

}  // namespace HSL_ADJUST_BUILD
}  // namespace hsl_adjust
