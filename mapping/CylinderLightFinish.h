// The end of a cylinder point's light, after the roots and divisions: the truncations and the
// specular curve read, as ShadingModel::ShadePoint does them, on lanes of points.
#pragma once
#include "effects/lights/RowShading.h"
#include "shapes/ShadingModel.h"

#include <cstdint>

#include <emmintrin.h>

// TruncateSafely of two doubles, in the low two int32 lanes: no number gives 0, 2147483647 and
// above 2147483647, and the conversion's own answer for the rest (the smallest int32 at and below
// it, truncation towards zero between).
inline __m128i TruncateSafelyTwo(__m128d v)
{
    const __m128d top = _mm_set1_pd(2147483647.0);
    const __m128d high = _mm_cmpge_pd(v, top);
    const __m128d capped = _mm_or_pd(_mm_and_pd(high, top), _mm_andnot_pd(high, v));
    return _mm_cvttpd_epi32(_mm_and_pd(capped, _mm_cmpord_pd(v, v)));
}

// The cosine kept for the curve: none where the eye is behind the surface or the cosine is not
// above zero (nor a NaN).
inline __m128d SpecularCosineTwo(__m128d cosine, __m128d e)
{
    const __m128d zero = _mm_setzero_pd();
    return _mm_and_pd(cosine, _mm_andnot_pd(_mm_cmplt_pd(e, zero), _mm_cmpgt_pd(cosine, zero)));
}

// The curve read at q (16.16 of the cosine times 100, not negative).
inline int32_t SpecularCurve(const ShadingModel& m, int32_t q)
{
    int32_t i = q >> 16;
    if (i > ShadingModel::kPowerEntries - 2)
        i = ShadingModel::kPowerEntries - 2;
    const int32_t f = (q & 0xFFFF) >> 8;
    return (f * m.powerTable[i + 1] + (256 - f) * m.powerTable[i]) >> 8;
}

// Two points' cells from their lanes: d the cosine's numerator to the light, diffuse the diffuse
// level (read only with the model's diffuse on), cosine and e the specular's (read only with
// `specular`).
inline void FinishCylinderLightTwo(const ShadingModel& m, __m128d d, __m128d diffuse, __m128d cosine, __m128d e,
                                   bool specular, LightCell* cell0, LightCell* cell1)
{
    // Turned away from the light (or a NaN from degenerate geometry): nothing.
    const __m128d positive = _mm_cmpgt_pd(d, _mm_setzero_pd());
    const __m128i lit = m.diffuse != 0 ? TruncateSafelyTwo(_mm_and_pd(diffuse, positive)) : _mm_setzero_si128();
    __m128i shine = _mm_setzero_si128();
    if (specular) {
        const __m128d c = SpecularCosineTwo(cosine, e);
        const __m128i q = TruncateSafelyTwo(_mm_mul_pd(_mm_mul_pd(c, _mm_set1_pd(100.0)), _mm_set1_pd(65536.0)));
        const int32_t t0 = SpecularCurve(m, _mm_cvtsi128_si32(q));
        const int32_t t1 = SpecularCurve(m, _mm_cvtsi128_si32(_mm_srli_si128(q, 4)));
        // (specular x t) / 65536 towards zero: the product is exact in a double (under 2^47), and
        // so is the scaling by a power of two.
        const __m128d scaled = _mm_mul_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_setr_epi32(t0, t1, 0, 0)),
                                                     _mm_set1_pd(double(m.specular))),
                                          _mm_set1_pd(1.0 / 65536.0));
        const __m128i lanes = _mm_shuffle_epi32(_mm_castpd_si128(positive), _MM_SHUFFLE(2, 2, 2, 0));
        shine = _mm_and_si128(_mm_cvttpd_epi32(scaled), lanes);
    }
    const __m128i cells = _mm_unpacklo_epi32(lit, shine);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cell0), cells);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cell1), _mm_unpackhi_epi64(cells, cells));
}
