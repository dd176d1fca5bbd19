// The light of two cylinder surface points at once: the shading model's point formula in double
// precision, two lanes of SSE2, the operations in the model's order so that every entry is the
// one ShadingModel::ShadePoint gives.
#pragma once
#include "effects/lights/RowShading.h"
#include "shapes/LightArithmetic.h"
#include "shapes/ShadingModel.h"

#include <cstdint>

#include <emmintrin.h>

// Points p0 and p1 with normals n0 and n1 (the model's normalLength long) into out0 and out1.
inline void ShadeCylinderPoints(const ShadingModel& m, const float p0[3], const float n0[3], const float p1[3],
                                const float n1[3], LightCell* out0, LightCell* out1)
{
    const auto pair = [](float a, float b) { return _mm_set_pd(double(b), double(a)); };
    const __m128d px = pair(p0[0], p1[0]), py = pair(p0[1], p1[1]), pz = pair(p0[2], p1[2]);
    const __m128d nx = pair(n0[0], n1[0]), ny = pair(n0[1], n1[1]), nz = pair(n0[2], n1[2]);
    const __m128d l0 = _mm_sub_pd(_mm_set1_pd(double(m.light[0])), px);
    const __m128d l1 = _mm_sub_pd(_mm_set1_pd(double(m.light[1])), py);
    const __m128d l2 = _mm_sub_pd(_mm_set1_pd(double(m.light[2])), pz);
    const __m128d l = _mm_sqrt_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(l0, l0), _mm_mul_pd(l1, l1)), _mm_mul_pd(l2, l2)));
    const __m128d d = _mm_add_pd(_mm_add_pd(_mm_mul_pd(l0, nx), _mm_mul_pd(l1, ny)), _mm_mul_pd(l2, nz));
    const __m128d nLength = _mm_set1_pd(double(m.normalLength));
    double diffuse[2] = {0, 0}, dd[2];
    _mm_storeu_pd(dd, d);
    // Both turned away (or NaN): no light either way, and none of the divisions below is needed.
    if (!(dd[0] > 0.0) && !(dd[1] > 0.0)) {
        *out0 = {0, 0};
        *out1 = {0, 0};
        return;
    }
    if (m.diffuse != 0)
        _mm_storeu_pd(diffuse, _mm_div_pd(_mm_mul_pd(_mm_set1_pd(double(m.diffuse)), d), _mm_mul_pd(nLength, l)));
    const bool specular = m.specular != 0 && m.powerTable != nullptr;
    double cosines[2] = {0, 0}, es[2] = {0, 0};
    if (specular) {
        const __m128d v0 = _mm_sub_pd(_mm_set1_pd(double(m.eye[0])), px);
        const __m128d v1 = _mm_sub_pd(_mm_set1_pd(double(m.eye[1])), py);
        const __m128d v2 = _mm_sub_pd(_mm_set1_pd(double(m.eye[2])), pz);
        const __m128d e = _mm_add_pd(_mm_add_pd(_mm_mul_pd(v0, nx), _mm_mul_pd(v1, ny)), _mm_mul_pd(v2, nz));
        const __m128d v = _mm_sqrt_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(v0, v0), _mm_mul_pd(v1, v1)), _mm_mul_pd(v2, v2)));
        const __m128d lv = _mm_mul_pd(l, v);
        const __m128d mirror = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), d), e),
                                          _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(nLength, nLength), l), v));
        const __m128d view =
            _mm_div_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(v0, l0), _mm_mul_pd(v1, l1)), _mm_mul_pd(v2, l2)), lv);
        _mm_storeu_pd(cosines, _mm_sub_pd(mirror, view));
        _mm_storeu_pd(es, e);
    }
    LightCell* const outs[2] = {out0, out1};
    for (int k = 0; k < 2; ++k) {
        // Turned away from the light (or a NaN from degenerate geometry): nothing.
        if (!(dd[k] > 0.0)) {
            *outs[k] = {0, 0};
            continue;
        }
        const int32_t lit = m.diffuse != 0 ? TruncateSafely(diffuse[k]) : 0;
        if (!specular) {
            *outs[k] = {lit, 0};
            continue;
        }
        double c = cosines[k];
        if (es[k] < 0.0 || !(c > 0.0))
            c = 0.0;
        const int32_t q = TruncateSafely(c * 100.0 * 65536.0);
        int32_t i = q >> 16;
        if (i > ShadingModel::kPowerEntries - 2)
            i = ShadingModel::kPowerEntries - 2;
        const int32_t f = (q & 0xFFFF) >> 8;
        const int32_t t = (f * m.powerTable[i + 1] + (256 - f) * m.powerTable[i]) >> 8;
        *outs[k] = {lit, int32_t((int64_t(m.specular) * t) / 65536)};
    }
}
