// Built with AVX2: the HSL round trip on four double lanes.
#include "filters/color/HslAdjustVectors.h"

#include <immintrin.h>

namespace {

struct Avx2Doubles {
    using D = __m256d;
    static constexpr int kLanes = 4;
    static HSL_ADJUST_INLINE D FromInt(__m128i a) { return _mm256_cvtepi32_pd(a); }
    static HSL_ADJUST_INLINE __m128i Truncate(D a) { return _mm256_cvttpd_epi32(a); }
    static HSL_ADJUST_INLINE D Set(double v) { return _mm256_set1_pd(v); }
    static HSL_ADJUST_INLINE D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static HSL_ADJUST_INLINE D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static HSL_ADJUST_INLINE D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static HSL_ADJUST_INLINE D Div(D a, D b) { return _mm256_div_pd(a, b); }
    static HSL_ADJUST_INLINE D Single(D a) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(a)); }
    static HSL_ADJUST_INLINE D Less(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static HSL_ADJUST_INLINE D NotLess(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static HSL_ADJUST_INLINE D LessOrEqual(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    static HSL_ADJUST_INLINE D Greater(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static HSL_ADJUST_INLINE D Equal(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static HSL_ADJUST_INLINE D Select(D mask, D a, D b) { return _mm256_blendv_pd(b, a, mask); }
};

template <HslAdjustment kind>
void Avx2Rows(const HslAdjustShifts& shifts, const uint32_t* source, uint32_t* destination, int32_t count)
{
    hsl_adjust::HslAdjust<Avx2Doubles, kind>::Rows(source, destination, count, shifts);
}

}  // namespace

void HslAdjustRowsAvx2(HslAdjustment kind, const HslAdjustShifts& shifts, const uint32_t* source,
                       uint32_t* destination, int32_t count)
{
    switch (kind) {
    case HslAdjustment::kShift: Avx2Rows<HslAdjustment::kShift>(shifts, source, destination, count); break;
    case HslAdjustment::kInvertHue: Avx2Rows<HslAdjustment::kInvertHue>(shifts, source, destination, count); break;
    case HslAdjustment::kInvertSaturation:
        Avx2Rows<HslAdjustment::kInvertSaturation>(shifts, source, destination, count);
        break;
    default: Avx2Rows<HslAdjustment::kInvertLightness>(shifts, source, destination, count); break;
    }
}
