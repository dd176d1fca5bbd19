// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before HslKeyLanesInUse has
// found AVX2 on the processor.
#include "filters/keys/HslKeyParts.h"

#include "imaging/HslVectors.h"

#include <immintrin.h>

namespace {

#define AVX2_INLINE static inline __attribute__((always_inline))

// The eight AVX2 lanes HslModes needs for a pixel's hue, saturation and lightness.
struct Avx2Lanes {
    using I = __m256i;
    using F = __m256;
    using M = __m256i;
    static constexpr int kLanes = 8;
    AVX2_INLINE I Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    AVX2_INLINE I Int(int32_t v) { return _mm256_set1_epi32(v); }
    AVX2_INLINE F Float(float v) { return _mm256_set1_ps(v); }
    AVX2_INLINE I And(I a, I b) { return _mm256_and_si256(a, b); }
    AVX2_INLINE I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    AVX2_INLINE I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    template <int k> AVX2_INLINE I ShiftRight(I a) { return _mm256_srli_epi32(a, k); }
    template <int k> AVX2_INLINE I ShiftRightSigned(I a) { return _mm256_srai_epi32(a, k); }
    AVX2_INLINE I Max16(I a, I b) { return _mm256_max_epi16(a, b); }
    AVX2_INLINE I Min16(I a, I b) { return _mm256_min_epi16(a, b); }
    AVX2_INLINE F Add(F a, F b) { return _mm256_add_ps(a, b); }
    AVX2_INLINE F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    AVX2_INLINE F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    AVX2_INLINE F Div(F a, F b) { return _mm256_div_ps(a, b); }
    AVX2_INLINE F Min(F a, F b) { return _mm256_min_ps(a, b); }
    AVX2_INLINE F Max(F a, F b) { return _mm256_max_ps(a, b); }
    AVX2_INLINE M Equal(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    AVX2_INLINE M Less(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OS)); }
    AVX2_INLINE M NotLess(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GE_OS)); }
    AVX2_INLINE M Both(M a, M b) { return _mm256_and_si256(a, b); }
    AVX2_INLINE M Unless(M a, M b) { return _mm256_andnot_si256(a, b); }
    AVX2_INLINE I Select(M mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }
    AVX2_INLINE F Select(M mask, F a, F b) { return _mm256_blendv_ps(b, a, _mm256_castsi256_ps(mask)); }
    AVX2_INLINE F Only(M mask, F v) { return _mm256_and_ps(_mm256_castsi256_ps(mask), v); }
    AVX2_INLINE F Except(M mask, F v) { return _mm256_andnot_ps(_mm256_castsi256_ps(mask), v); }
    AVX2_INLINE F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
    AVX2_INLINE I Truncate(F a) { return _mm256_cvttps_epi32(a); }
};

using Modes = hsl_vectors::HslModes<Avx2Lanes>;

AVX2_INLINE __m256 Apart(__m256 a, __m256 b)
{
    return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), _mm256_sub_ps(a, b));
}

}  // namespace

void HslKeyDifferencesAvx2(const uint32_t* pixels, int32_t n, float keyHue, float keySaturation, float keyLightness,
                           float* hueApart, float* saturationApart, float* lightnessApart)
{
    const __m256 kh = _mm256_set1_ps(keyHue), ks = _mm256_set1_ps(keySaturation), kl = _mm256_set1_ps(keyLightness);
    const __m256 turn = _mm256_set1_ps(360.0f), half = _mm256_set1_ps(180.0f);
    for (int32_t i = 0; i < n; i += 8) {
        const Modes::Rgb x = Modes::Split(Avx2Lanes::Load(pixels + i));
        // As the four-lane form: apart at most 360, which wraps to 0; past half a turn the other
        // way round.
        __m256 h = Apart(Modes::Hue(x), kh);
        h = _mm256_sub_ps(h, _mm256_and_ps(_mm256_cmp_ps(h, turn, _CMP_GE_OS), turn));
        const __m256 pastHalf = _mm256_cmp_ps(h, half, _CMP_GE_OS);
        h = _mm256_blendv_ps(h, _mm256_sub_ps(turn, h), pastHalf);
        _mm256_storeu_ps(hueApart + i, h);
        _mm256_storeu_ps(saturationApart + i, Apart(Modes::Saturation(x), ks));
        _mm256_storeu_ps(lightnessApart + i, Apart(Modes::Lightness(x), kl));
    }
    // Leave the upper register halves clean for SSE code that follows.
    _mm256_zeroupper();
}
