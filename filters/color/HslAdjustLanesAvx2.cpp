// Built with AVX2: the HSL round trip on eight pixels at a time, the ramps on four double lanes.
#include "filters/color/HslAdjustVectors.h"

#include <immintrin.h>

namespace {

// The lane set V for HslAdjust. Its members keep the names and meanings of Sse2Lanes, because Rows
// and Channel are written once over both; a change to one set has to be made in the other.
struct Avx2Lanes {
    using I = __m256i;
    using F = __m256;
    // Rows steps by this and has no tail of its own, so its count is a multiple of eight.
    // HslAdjustTable::Row sees to that: of 19 pixels, 16 come here and 3 go through the padded
    // SSE2 group.
    static constexpr int kPixels = 8;
    static HSL_ADJUST_INLINE I Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static HSL_ADJUST_INLINE void Store(uint32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static HSL_ADJUST_INLINE I Int(int32_t v) { return _mm256_set1_epi32(v); }
    static HSL_ADJUST_INLINE I And(I a, I b) { return _mm256_and_si256(a, b); }
    static HSL_ADJUST_INLINE I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }
    static HSL_ADJUST_INLINE I Or(I a, I b) { return _mm256_or_si256(a, b); }
    static HSL_ADJUST_INLINE I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    static HSL_ADJUST_INLINE I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    template <int k> static HSL_ADJUST_INLINE I ShiftLeft(I a) { return _mm256_slli_epi32(a, k); }
    template <int k> static HSL_ADJUST_INLINE I ShiftRight(I a) { return _mm256_srli_epi32(a, k); }
    static HSL_ADJUST_INLINE I Max16(I a, I b) { return _mm256_max_epi16(a, b); }
    static HSL_ADJUST_INLINE I Min16(I a, I b) { return _mm256_min_epi16(a, b); }
    static HSL_ADJUST_INLINE I Multiply16(I a, I b) { return _mm256_mullo_epi16(a, b); }
    static HSL_ADJUST_INLINE I Equal(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    // The blend takes its second operand where the mask is set, hence b before a. It looks at the
    // top bit of each byte, so a mask has to be all ones or all zeros per lane.
    static HSL_ADJUST_INLINE I Select(I mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }

    static HSL_ADJUST_INLINE F Float(float v) { return _mm256_set1_ps(v); }
    static HSL_ADJUST_INLINE F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
    static HSL_ADJUST_INLINE I Truncate(F a) { return _mm256_cvttps_epi32(a); }
    static HSL_ADJUST_INLINE F Add(F a, F b) { return _mm256_add_ps(a, b); }
    static HSL_ADJUST_INLINE F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static HSL_ADJUST_INLINE F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static HSL_ADJUST_INLINE F Div(F a, F b) { return _mm256_div_ps(a, b); }
    static HSL_ADJUST_INLINE F Min(F a, F b) { return _mm256_min_ps(a, b); }
    static HSL_ADJUST_INLINE F Max(F a, F b) { return _mm256_max_ps(a, b); }
    static HSL_ADJUST_INLINE I Less(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OQ)); }
    static HSL_ADJUST_INLINE I NotLess(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GE_OQ)); }
    static HSL_ADJUST_INLINE F Only(I mask, F v) { return _mm256_and_ps(_mm256_castsi256_ps(mask), v); }

    // Eight entries' levels, each entry's pair read as one 64-bit element.
    static HSL_ADJUST_INLINE void Levels(const HslLevels* table, I index, F& m1, F& m2)
    {
        // An HslLevels is two floats, 8 bytes, so a scale of 8 makes the index count entries:
        // index 3 reads bytes 24 to 31. One gather yields four pairs, so eight pixels take two.
        const long long* base = reinterpret_cast<const long long*>(table);
        const __m256 low = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(index), 8));
        const __m256 high = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(index, 1), 8));
        // Within each 128-bit half: entries 0, 1 of low and 0, 1 of high; then the halves' order.
        m1 = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))),
                                                    _MM_SHUFFLE(3, 1, 2, 0)));
        // The second float of each pair is the upper level. The shuffle leaves pixels 0, 1, 4, 5,
        // 2, 3, 6, 7, and exchanging the middle two 64-bit elements puts them in order.
        m2 = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(_mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1))),
                                                    _MM_SHUFFLE(3, 1, 2, 0)));
    }

    struct Ramp {
        __m256d lower[2], span[2];
    };
    static HSL_ADJUST_INLINE Ramp MakeRamp(F m1, F m2)
    {
        Ramp r;
        r.lower[0] = _mm256_cvtps_pd(_mm256_castps256_ps128(m1));
        r.lower[1] = _mm256_cvtps_pd(_mm256_extractf128_ps(m1, 1));
        // Widened before subtracting, so that the difference is not first rounded to single.
        r.span[0] = _mm256_sub_pd(_mm256_cvtps_pd(_mm256_castps256_ps128(m2)), r.lower[0]);
        r.span[1] = _mm256_sub_pd(_mm256_cvtps_pd(_mm256_extractf128_ps(m2, 1)), r.lower[1]);
        return r;
    }
    // With m1 50, m2 200 and t 30 this gives about 50 + 150 * 30 / 60 = 125. For hues between 60
    // and 180 t can pass 60 and the level pass m2, but Channel puts upper in its place.
    static HSL_ADJUST_INLINE I Along(const Ramp& r, F t)
    {
        // One sixtieth rounded to single and then widened, which is not the double nearest to
        // 1/60. A quotient formed in double would change the products and could move a truncated
        // level by one.
        const __m256d sixtieth = _mm256_set1_pd(double(1.0f / 60.0f));
        const __m256d low =
            _mm256_add_pd(r.lower[0], _mm256_mul_pd(_mm256_mul_pd(r.span[0], _mm256_cvtps_pd(_mm256_castps256_ps128(t))), sixtieth));
        const __m256d high =
            _mm256_add_pd(r.lower[1], _mm256_mul_pd(_mm256_mul_pd(r.span[1], _mm256_cvtps_pd(_mm256_extractf128_ps(t, 1))), sixtieth));
        return _mm256_set_m128i(_mm256_cvttpd_epi32(high), _mm256_cvttpd_epi32(low));
    }
};

// With kind a template argument, the tests on it in Rows and TurnsFor can be settled at compile
// time instead of in each group.
template <HslAdjustment kind>
void Avx2Rows(const HslLevels* table, float hueShift, const uint32_t* source, uint32_t* destination, int32_t count)
{
    hsl_adjust::HslAdjust<Avx2Lanes, kind>::Rows(table, hueShift, source, destination, count);
}

}  // namespace

void HslAdjustRowsAvx2(HslAdjustment kind, const HslLevels* table, float hueShift, const uint32_t* source,
                       uint32_t* destination, int32_t count)
{
    switch (kind) {
    case HslAdjustment::kShift: Avx2Rows<HslAdjustment::kShift>(table, hueShift, source, destination, count); break;
    case HslAdjustment::kInvertHue:
        Avx2Rows<HslAdjustment::kInvertHue>(table, hueShift, source, destination, count);
        break;
    case HslAdjustment::kInvertSaturation:
        Avx2Rows<HslAdjustment::kInvertSaturation>(table, hueShift, source, destination, count);
        break;
    default: Avx2Rows<HslAdjustment::kInvertLightness>(table, hueShift, source, destination, count); break;
    }
}
