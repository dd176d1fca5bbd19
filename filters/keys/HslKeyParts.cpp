/*
 * Measures in lanes how far pixels lie from the key colour and turns the result into indices for
 * the key table. HslKeyDifferences runs first and fills three arrays, which HslKeyDistances then
 * combines by colour match. Both advance four entries at a time, so n must be a multiple of four.
 * The shared gLanes decides whether the differences start with the eight-lane routine.
 */
#include "filters/keys/HslKeyParts.h"

#include "filters/keys/ColorKeyTable.h"

#include "imaging/HslVectors.h"
#include "port/ProcessorFeatures.h"

namespace {

using V = hsl_vectors::Sse2Lanes;
using Modes = hsl_vectors::HslModes<V>;

inline __m128 Apart(__m128 a, __m128 b)
{
    // -0.0f has only the sign bit set, so clearing that bit gives the absolute value.
    return _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(a, b));
}

Avx2LaneChoice gLanes;

}  // namespace

int32_t HslKeyLanesInUse()
{
    return gLanes.Lanes();
}

void SetHslKeyLaneLimit(int32_t lanes)
{
    gLanes.Limit(lanes);
}

void HslKeyDifferences(const uint32_t* pixels, int32_t n, float keyHue, float keySaturation, float keyLightness,
                       float* hueApart, float* saturationApart, float* lightnessApart)
{
    const __m128 kh = _mm_set1_ps(keyHue), ks = _mm_set1_ps(keySaturation), kl = _mm_set1_ps(keyLightness);
    const __m128 turn = _mm_set1_ps(360.0f), half = _mm_set1_ps(180.0f);
    int32_t i = 0;
    if (HslKeyLanesInUse() == 8) {
        // The eight-lane routine takes whole eights and the loop below a remaining four: n = 12
        // splits into 8 and 4.
        i = n & ~7;
        HslKeyDifferencesAvx2(pixels, i, keyHue, keySaturation, keyLightness, hueApart, saturationApart,
                              lightnessApart);
    }
    for (; i < n; i += 4) {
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

void HslKeyDistances(uint8_t colourMatch, const float* dh, const float* ds, const float* dl, int32_t* distance,
                     int32_t n)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i cap = _mm_set1_epi32(ColorKeyTable::kSize - 1);
    const bool hsl = colourMatch == kMatchHSL;
    const __m128d hueFactor = _mm_set1_pd(hsl ? double(1.4166666f) : double(2.1277778f));
    const __m128d saturationFactor = _mm_set1_pd(hsl ? 255.0 : 383.0);
    for (int32_t i = 0; i < n; i += 4) {
        const __m128 h = _mm_loadu_ps(dh + i);
        __m128 u;
        if (colourMatch == kMatchHSL || colourMatch == kMatchChroma) {
            const __m128 s = _mm_loadu_ps(ds + i);
            auto half = [&](__m128 hh, __m128 ss) {
                // Computed in double and rounded to float, as in PartsDistance, so that truncation
                // picks the same table entry for a pixel on either route.
                return _mm_cvtpd_ps(_mm_add_pd(_mm_mul_pd(hueFactor, _mm_cvtps_pd(hh)),
                                               _mm_mul_pd(saturationFactor, _mm_cvtps_pd(ss))));
            };
            // Two doubles fit a register, so the low and high pairs are worked out separately and
            // joined.
            u = _mm_movelh_ps(half(h, s), half(_mm_movehl_ps(h, h), _mm_movehl_ps(s, s)));
            if (hsl)
                u = _mm_add_ps(u, _mm_loadu_ps(dl + i));
        } else {
            u = _mm_mul_ps(h, _mm_set1_ps(ColorKeyTable::kHueStepsPerDegree));
        }
        __m128i d = _mm_cvttps_epi32(u);
        // Sets negative lanes to 0, so with the cap below each result is a valid index.
        d = _mm_and_si128(d, _mm_cmpgt_epi32(d, zero));
        const __m128i over = _mm_cmpgt_epi32(d, cap);
        d = _mm_or_si128(_mm_and_si128(over, cap), _mm_andnot_si128(over, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(distance + i), d);
    }
}
