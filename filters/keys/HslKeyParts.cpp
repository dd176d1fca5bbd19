#include "filters/keys/HslKeyParts.h"

#include "imaging/HslVectors.h"

namespace {

using V = hsl_vectors::Sse2Lanes;
using Modes = hsl_vectors::HslModes<V>;

inline __m128 Apart(__m128 a, __m128 b)
{
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(a, b));
}

}  // namespace

void HslKeyDifferences(const uint32_t* pixels, int32_t n, float keyHue, float keySaturation, float keyLightness,
                       float* hueApart, float* saturationApart, float* lightnessApart)
{
    const __m128 kh = _mm_set1_ps(keyHue), ks = _mm_set1_ps(keySaturation), kl = _mm_set1_ps(keyLightness);
    const __m128 turn = _mm_set1_ps(360.0f), half = _mm_set1_ps(180.0f);
    for (int32_t i = 0; i < n; i += 4) {
        const Modes::Rgb x = Modes::Split(V::Load(pixels + i));
        // Both hues lie in -60..300: apart is at most 360, and 360 itself wraps to 0 (exactly,
        // as the remainder does). Past half a turn the other way round is nearer.
        __m128 h = Apart(Modes::Hue(x), kh);
        h = _mm_sub_ps(h, _mm_and_ps(_mm_cmpge_ps(h, turn), turn));
        const __m128 pastHalf = _mm_cmpge_ps(h, half);
        h = _mm_or_ps(_mm_andnot_ps(pastHalf, h), _mm_and_ps(pastHalf, _mm_sub_ps(turn, h)));
        _mm_storeu_ps(hueApart + i, h);
        _mm_storeu_ps(saturationApart + i, Apart(Modes::Saturation(x), ks));
        _mm_storeu_ps(lightnessApart + i, Apart(Modes::Lightness(x), kl));
    }
}
