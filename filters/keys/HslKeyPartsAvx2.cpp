// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before HslKeyLanesInUse has
// found AVX2 on the processor.
#include "filters/keys/HslKeyParts.h"

#include "imaging/HslVectors.h"
#include "imaging/HslVectorsAvx2.h"

#include <immintrin.h>

namespace {

using hsl_vectors::Avx2Lanes;
using Modes = hsl_vectors::HslModes<Avx2Lanes>;

HSL_AVX2_INLINE __m256 Apart(__m256 a, __m256 b)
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
