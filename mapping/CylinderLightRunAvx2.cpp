// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before CylinderLightLanes has
// found AVX2 on the processor. The same operations as the SSE2 kernel, four lanes at a time.
#include "mapping/CylinderLightRun.h"

#include "mapping/CylinderLightFinish.h"
#include "shapes/ShadingModel.h"

#include <immintrin.h>

void LightCylinderPointsAvx2(const ShadingModel& m, CylinderLightPoints& points, int32_t count)
{
    const __m256d lightX = _mm256_set1_pd(double(m.light[0])), lightY = _mm256_set1_pd(double(m.light[1]));
    const __m256d lightZ = _mm256_set1_pd(double(m.light[2]));
    const __m256d eyeX = _mm256_set1_pd(double(m.eye[0])), eyeY = _mm256_set1_pd(double(m.eye[1]));
    const __m256d eyeZ = _mm256_set1_pd(double(m.eye[2]));
    const __m256d nLength = _mm256_set1_pd(double(m.normalLength));
    const __m256d diffuseLevel = _mm256_set1_pd(double(m.diffuse)), two = _mm256_set1_pd(2.0);
    const bool specular = m.specular != 0 && m.powerTable != nullptr;
    for (int32_t i = 0; i < count; i += 4) {
        const __m256d px = _mm256_loadu_pd(points.px + i), py = _mm256_loadu_pd(points.py + i);
        const __m256d pz = _mm256_loadu_pd(points.pz + i);
        const __m256d nx = _mm256_loadu_pd(points.nx + i), ny = _mm256_loadu_pd(points.ny + i);
        const __m256d nz = _mm256_loadu_pd(points.nz + i);
        const __m256d l0 = _mm256_sub_pd(lightX, px), l1 = _mm256_sub_pd(lightY, py);
        const __m256d l2 = _mm256_sub_pd(lightZ, pz);
        const __m256d d =
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(l0, nx), _mm256_mul_pd(l1, ny)), _mm256_mul_pd(l2, nz));
        // All four turned away (or NaN): no light, and none of the roots and divisions is needed.
        if (_mm256_movemask_pd(_mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_GT_OS)) == 0) {
            for (int32_t k = 0; k < 4; ++k)
                *points.cell[i + k] = {0, 0};
            continue;
        }
        const __m256d l = _mm256_sqrt_pd(
            _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(l0, l0), _mm256_mul_pd(l1, l1)), _mm256_mul_pd(l2, l2)));
        double dd[4], diffuse[4] = {0, 0, 0, 0}, cosines[4] = {0, 0, 0, 0}, es[4] = {0, 0, 0, 0};
        _mm256_storeu_pd(dd, d);
        if (m.diffuse != 0)
            _mm256_storeu_pd(diffuse, _mm256_div_pd(_mm256_mul_pd(diffuseLevel, d), _mm256_mul_pd(nLength, l)));
        if (specular) {
            const __m256d v0 = _mm256_sub_pd(eyeX, px), v1 = _mm256_sub_pd(eyeY, py), v2 = _mm256_sub_pd(eyeZ, pz);
            const __m256d e =
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(v0, nx), _mm256_mul_pd(v1, ny)), _mm256_mul_pd(v2, nz));
            const __m256d v = _mm256_sqrt_pd(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(v0, v0), _mm256_mul_pd(v1, v1)), _mm256_mul_pd(v2, v2)));
            const __m256d lv = _mm256_mul_pd(l, v);
            const __m256d mirror = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(two, d), e),
                                              _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(nLength, nLength), l), v));
            const __m256d dot =
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(v0, l0), _mm256_mul_pd(v1, l1)), _mm256_mul_pd(v2, l2));
            const __m256d view = _mm256_div_pd(dot, lv);
            _mm256_storeu_pd(cosines, _mm256_sub_pd(mirror, view));
            _mm256_storeu_pd(es, e);
        }
        for (int32_t k = 0; k < 4; ++k)
            *points.cell[i + k] = FinishCylinderLight(m, dd[k], diffuse[k], cosines[k], es[k], specular);
    }
}
