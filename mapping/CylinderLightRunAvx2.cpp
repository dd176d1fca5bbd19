// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before CylinderLightLanes has
// found AVX2 on the processor. The same operations as the SSE2 kernel, four lanes at a time.
#include "mapping/CylinderLightRun.h"

#include "shapes/ShadingModel.h"

#include <immintrin.h>

namespace {

inline __m256d LoadFour(const float* from)
{
    return _mm256_cvtps_pd(_mm_loadu_ps(from));
}

// TruncateSafely of four doubles: no number gives 0, 2147483647 and above 2147483647, and the
// conversion's own answer for the rest (the smallest int32 at and below it, truncation between).
inline __m128i TruncateSafelyFour(__m256d v)
{
    const __m256d top = _mm256_set1_pd(2147483647.0);
    const __m256d capped = _mm256_blendv_pd(v, top, _mm256_cmp_pd(v, top, _CMP_GE_OQ));
    return _mm256_cvttpd_epi32(_mm256_and_pd(capped, _mm256_cmp_pd(v, v, _CMP_ORD_Q)));
}

// FinishCylinderLight's cells for four points without a branch a point, the curve read by
// gathers. (specular x t) / 65536 towards zero is exact in doubles: the product is under 2^47 and
// the scaling is by a power of two.
inline void FinishFour(const ShadingModel& m, __m256d d, __m256d diffuse, __m256d cosine, __m256d e,
                       bool specular, LightCell* const* cells)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d positive = _mm256_cmp_pd(d, zero, _CMP_GT_OQ);
    const __m128i lit = m.diffuse != 0 ? TruncateSafelyFour(_mm256_and_pd(diffuse, positive)) : _mm_setzero_si128();
    __m128i shine = _mm_setzero_si128();
    if (specular) {
        const __m256d keep =
            _mm256_andnot_pd(_mm256_cmp_pd(e, zero, _CMP_LT_OQ), _mm256_cmp_pd(cosine, zero, _CMP_GT_OQ));
        const __m256d c = _mm256_and_pd(cosine, keep);
        const __m128i q =
            TruncateSafelyFour(_mm256_mul_pd(_mm256_mul_pd(c, _mm256_set1_pd(100.0)), _mm256_set1_pd(65536.0)));
        const __m128i i = _mm_min_epi32(_mm_srai_epi32(q, 16), _mm_set1_epi32(ShadingModel::kPowerEntries - 2));
        const __m128i f = _mm_srli_epi32(_mm_and_si128(q, _mm_set1_epi32(0xFFFF)), 8);
        const __m128i p0 = _mm_i32gather_epi32(m.powerTable, i, 4);
        const __m128i p1 = _mm_i32gather_epi32(m.powerTable + 1, i, 4);
        const __m128i t = _mm_srai_epi32(
            _mm_add_epi32(_mm_mullo_epi32(f, p1), _mm_mullo_epi32(_mm_sub_epi32(_mm_set1_epi32(256), f), p0)), 8);
        const __m256d scaled = _mm256_mul_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(t), _mm256_set1_pd(double(m.specular))),
                                             _mm256_set1_pd(1.0 / 65536.0));
        const __m128i lanes = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(positive), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
        shine = _mm_and_si128(_mm256_cvttpd_epi32(scaled), lanes);
    }
    const __m128i low = _mm_unpacklo_epi32(lit, shine), high = _mm_unpackhi_epi32(lit, shine);
    // In lane order: where two lanes share a cell, the later one's light stays.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cells[0]), low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cells[1]), _mm_unpackhi_epi64(low, low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cells[2]), high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cells[3]), _mm_unpackhi_epi64(high, high));
}

}  // namespace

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
        const __m256d px = LoadFour(points.px + i), py = LoadFour(points.py + i);
        const __m256d pz = LoadFour(points.pz + i);
        const __m256d nx = LoadFour(points.nx + i), ny = LoadFour(points.ny + i);
        const __m256d nz = LoadFour(points.nz + i);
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
        __m256d diffuse = _mm256_setzero_pd(), cosines = diffuse, es = diffuse;
        if (m.diffuse != 0)
            diffuse = _mm256_div_pd(_mm256_mul_pd(diffuseLevel, d), _mm256_mul_pd(nLength, l));
        if (specular) {
            const __m256d v0 = _mm256_sub_pd(eyeX, px), v1 = _mm256_sub_pd(eyeY, py), v2 = _mm256_sub_pd(eyeZ, pz);
            es = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(v0, nx), _mm256_mul_pd(v1, ny)), _mm256_mul_pd(v2, nz));
            const __m256d v = _mm256_sqrt_pd(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(v0, v0), _mm256_mul_pd(v1, v1)), _mm256_mul_pd(v2, v2)));
            const __m256d lv = _mm256_mul_pd(l, v);
            const __m256d mirror = _mm256_div_pd(_mm256_mul_pd(_mm256_mul_pd(two, d), es),
                                                 _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(nLength, nLength), l), v));
            const __m256d dot =
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(v0, l0), _mm256_mul_pd(v1, l1)), _mm256_mul_pd(v2, l2));
            cosines = _mm256_sub_pd(mirror, _mm256_div_pd(dot, lv));
        }
        FinishFour(m, d, diffuse, cosines, es, specular, points.cell + i);
    }
}
