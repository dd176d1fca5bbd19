// The HSL round trip of Hue/Sat/Lightness and of Invert's hue, saturation and lightness on four
// pixels at a time, written once over a set of double lanes D (two of SSE2 here, four of AVX2 in a
// file built for it). Each lane runs the one-pixel code's operations in its order: sums, products
// and quotients in double, each stored value rounded to single precision, conversions truncated.
// IEEE arithmetic then gives every lane the one-pixel bytes. Branches become selections; the hue
// wraps by one turn at most, so callers send only shifts that keep every hue within one turn of
// 0..360 and are numbers (HslAdjustLanesFit).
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

// Two double lanes of SSE2: the first two of four 32-bit integer lanes.
struct Sse2Doubles {
    using D = __m128d;
    static constexpr int kLanes = 2;
    static HSL_ADJUST_INLINE D FromInt(__m128i a) { return _mm_cvtepi32_pd(a); }
    static HSL_ADJUST_INLINE __m128i Truncate(D a) { return _mm_cvttpd_epi32(a); }
    static HSL_ADJUST_INLINE D Set(double v) { return _mm_set1_pd(v); }
    static HSL_ADJUST_INLINE D Add(D a, D b) { return _mm_add_pd(a, b); }
    static HSL_ADJUST_INLINE D Sub(D a, D b) { return _mm_sub_pd(a, b); }
    static HSL_ADJUST_INLINE D Mul(D a, D b) { return _mm_mul_pd(a, b); }
    static HSL_ADJUST_INLINE D Div(D a, D b) { return _mm_div_pd(a, b); }
    // The nearest single-precision value, back in double.
    static HSL_ADJUST_INLINE D Single(D a) { return _mm_cvtps_pd(_mm_cvtpd_ps(a)); }
    static HSL_ADJUST_INLINE D Less(D a, D b) { return _mm_cmplt_pd(a, b); }
    static HSL_ADJUST_INLINE D NotLess(D a, D b) { return _mm_cmpge_pd(a, b); }
    static HSL_ADJUST_INLINE D LessOrEqual(D a, D b) { return _mm_cmple_pd(a, b); }
    static HSL_ADJUST_INLINE D Greater(D a, D b) { return _mm_cmpgt_pd(a, b); }
    static HSL_ADJUST_INLINE D Equal(D a, D b) { return _mm_cmpeq_pd(a, b); }
    static HSL_ADJUST_INLINE D Select(D mask, D a, D b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
};

template <class V, HslAdjustment kind>
struct HslAdjust {
    using D = typename V::D;

    // One channel's level from m1, m2 and a hue within one turn of 0..360.
    static HSL_ADJUST_INLINE D Level(D m1, D m2, D hue)
    {
        const D turn = V::Set(360.0);
        D h = V::Select(V::Less(hue, V::Set(0.0)), V::Single(V::Add(hue, turn)), hue);
        h = V::Select(V::NotLess(h, turn), V::Single(V::Sub(h, turn)), h);
        const D sixtieth = V::Set(double(1.0f / 60.0f));
        const D span = V::Sub(m2, m1);
        const D rising = V::Add(m1, V::Mul(V::Mul(span, h), sixtieth));
        const D falling = V::Add(m1, V::Mul(V::Mul(span, V::Sub(V::Set(240.0), h)), sixtieth));
        D v = V::Select(V::Less(h, V::Set(240.0)), falling, m1);
        v = V::Select(V::Less(h, V::Set(180.0)), m2, v);
        return V::Select(V::Less(h, V::Set(60.0)), rising, v);
    }

    // Lanes of one group: the channels' bytes as integers and the pair max + min, max - min, the
    // saturation's divisor (1 for grey), the hue's numerator and the sextant's offset (0, 2, 4).
    // Answers red, green and blue levels as 32-bit integers in the low lanes.
    static HSL_ADJUST_INLINE void Convert(__m128i sum, __m128i difference, __m128i divisor, __m128i numerator,
                                          __m128i offset, __m128i& red, __m128i& green, __m128i& blue,
                                          const HslAdjustShifts& shifts)
    {
        const D zero = V::Set(0.0);
        const D d = V::FromInt(difference);
        const D grey = V::Equal(d, zero);
        const D safe = V::Select(grey, V::Set(1.0), d);
        D l = V::Mul(V::FromInt(sum), V::Set(0.5));
        D s = V::Select(grey, zero, V::Single(V::Div(d, V::FromInt(divisor))));
        const D f = V::Single(V::Add(V::Div(V::FromInt(numerator), safe), V::FromInt(offset)));
        D h = V::Select(grey, zero, V::Single(V::Mul(f, V::Set(60.0))));
        if (kind == HslAdjustment::kShift) {
            h = V::Single(V::Add(V::Set(double(shifts.hue)), h));
            D shifted = V::Single(V::Add(s, V::Set(double(shifts.saturation))));
            shifted = V::Select(V::Less(shifted, zero), zero, shifted);
            shifted = V::Select(V::Greater(shifted, V::Set(1.0)), V::Set(1.0), shifted);
            s = V::Select(V::Greater(s, zero), shifted, s);
            l = V::Single(V::Add(l, V::Set(double(shifts.lightness))));
            l = V::Select(V::Less(l, zero), zero, l);
            l = V::Select(V::Greater(l, V::Set(255.0)), V::Set(255.0), l);
        } else if (kind == HslAdjustment::kInvertHue) {
            h = V::Single(V::Sub(V::Set(360.0), h));
        } else if (kind == HslAdjustment::kInvertSaturation) {
            s = V::Single(V::Sub(V::Set(1.0), s));
        } else {
            l = V::Single(V::Sub(V::Set(255.0), l));
        }
        const D lower = V::Single(V::Mul(l, V::Add(V::Set(1.0), s)));
        const D upper = V::Single(V::Sub(V::Add(V::Mul(V::Set(255.0), s), l), V::Mul(l, s)));
        const D m2 = V::Select(V::Less(l, V::Set(127.5)), lower, upper);
        const D m1 = V::Single(V::Sub(V::Mul(V::Set(2.0), l), m2));
        const D noSaturation = V::Equal(s, zero);
        red = V::Truncate(V::Select(noSaturation, l, Level(m1, m2, V::Single(V::Add(h, V::Set(120.0))))));
        green = V::Truncate(V::Select(noSaturation, l, Level(m1, m2, h)));
        blue = V::Truncate(V::Select(noSaturation, l, Level(m1, m2, V::Single(V::Sub(h, V::Set(120.0))))));
    }

    static HSL_ADJUST_INLINE __m128i Join(__m128i low, __m128i high) { return _mm_unpacklo_epi64(low, high); }

    // count (a multiple of 4) pixels from source to destination, which may be the same row.
    static void Rows(const uint32_t* source, uint32_t* destination, int32_t count, const HslAdjustShifts& shifts)
    {
        const __m128i byte = _mm_set1_epi32(255);
        for (int32_t i = 0; i < count; i += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
            const __m128i r = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
            const __m128i g = _mm_and_si128(_mm_srli_epi32(p, 8), byte);
            const __m128i b = _mm_and_si128(p, byte);
            // The high halves of the lanes are 0, so 16-bit max and min serve.
            const __m128i mx = _mm_max_epi16(_mm_max_epi16(r, g), b);
            const __m128i mn = _mm_min_epi16(_mm_min_epi16(r, g), b);
            const __m128i sum = _mm_add_epi32(mx, mn);
            const __m128i difference = _mm_sub_epi32(mx, mn);
            // Lightness up to 127.5 divides by the sum, above by 510 - sum; grey lanes by 1.
            const __m128i bright = _mm_cmpgt_epi32(sum, byte);
            __m128i divisor = _mm_or_si128(_mm_andnot_si128(bright, sum),
                                           _mm_and_si128(bright, _mm_sub_epi32(_mm_set1_epi32(510), sum)));
            const __m128i flat = _mm_cmpeq_epi32(difference, _mm_setzero_si128());
            divisor = _mm_or_si128(_mm_andnot_si128(flat, divisor), _mm_and_si128(flat, _mm_set1_epi32(1)));
            // Red the largest first, then green, then blue.
            const __m128i redTop = _mm_cmpeq_epi32(r, mx);
            const __m128i greenTop = _mm_andnot_si128(redTop, _mm_cmpeq_epi32(g, mx));
            const __m128i blueTop = _mm_andnot_si128(_mm_or_si128(redTop, greenTop), _mm_set1_epi32(-1));
            const __m128i numerator = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(redTop, _mm_sub_epi32(g, b)), _mm_and_si128(greenTop, _mm_sub_epi32(b, r))),
                _mm_and_si128(blueTop, _mm_sub_epi32(r, g)));
            const __m128i offset = _mm_or_si128(_mm_and_si128(greenTop, _mm_set1_epi32(2)),
                                                _mm_and_si128(blueTop, _mm_set1_epi32(4)));
            __m128i red, green, blue;
            if (V::kLanes == 4) {
                Convert(sum, difference, divisor, numerator, offset, red, green, blue, shifts);
            } else {
                __m128i r0, g0, b0, r1, g1, b1;
                Convert(sum, difference, divisor, numerator, offset, r0, g0, b0, shifts);
                Convert(_mm_srli_si128(sum, 8), _mm_srli_si128(difference, 8), _mm_srli_si128(divisor, 8),
                        _mm_srli_si128(numerator, 8), _mm_srli_si128(offset, 8), r1, g1, b1, shifts);
                red = Join(r0, r1);
                green = Join(g0, g1);
                blue = Join(b0, b1);
            }
            const __m128i out = _mm_or_si128(
                _mm_or_si128(_mm_slli_epi32(_mm_and_si128(red, byte), 16), _mm_slli_epi32(_mm_and_si128(green, byte), 8)),
                _mm_or_si128(_mm_and_si128(blue, byte), _mm_and_si128(p, _mm_set1_epi32(int32_t(0xFF000000u)))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + i), out);
        }
    }
};

}  // namespace HSL_ADJUST_BUILD
}  // namespace hsl_adjust
