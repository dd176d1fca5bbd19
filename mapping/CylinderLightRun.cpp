/*
 * Lights collected surface points in batches. Flush pads the batch to whole lane groups, picks the
 * kernel the processor and the test limit allow, and has the light written through each point's
 * cell pointer. The SSE2 kernel here does the vector arithmetic in pairs and leaves truncation and
 * the specular curve to FinishCylinderLight. Cells hold their light only after a flush, so the
 * owner of a run must flush it once the last point is added.
 */
#include "mapping/CylinderLightRun.h"
#include "port/ProcessorFeatures.h"

#include "mapping/CylinderLightFinish.h"
#include "shapes/ShadingModel.h"

#include <atomic>

#include <emmintrin.h>

namespace {

// One limit for the whole process: a test's setting stays in force for every run until it is set
// again.
std::atomic<int32_t> gLaneLimit{4};

int32_t ProcessorLanes()
{
    return ProcessorHasAvx2() ? 4 : 2;
}

}  // namespace

int32_t CylinderLightLanes()
{
    // Any limit below 4 gives two lanes, so 3 acts as 2.
    return gLaneLimit.load(std::memory_order_relaxed) >= 4 ? ProcessorLanes() : 2;
}

void SetCylinderLightLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes);
}

void CylinderLightRun::Flush()
{
    if (count_ == 0)
        return;
    // Read once, so the padding and the kernel chosen below agree even if the limit changes
    // meanwhile.
    const int32_t lanes = CylinderLightLanes();
    // The last group's spare lanes repeat the last point, so that every lane holds numbers; their
    // light goes to the spare cell.
    int32_t padded = count_;
    // Five points become eight for four lanes, or six for two. The capacity of 32 is a multiple of
    // both, so padding stays inside the arrays.
    for (; padded % lanes != 0; ++padded) {
        points_.px[padded] = points_.px[count_ - 1];
        points_.py[padded] = points_.py[count_ - 1];
        points_.pz[padded] = points_.pz[count_ - 1];
        points_.nx[padded] = points_.nx[count_ - 1];
        points_.ny[padded] = points_.ny[count_ - 1];
        points_.nz[padded] = points_.nz[count_ - 1];
        points_.cell[padded] = &spare_;
    }
    if (lanes == 4)
        LightCylinderPointsAvx2(model_, points_, padded);
    else
        LightCylinderPointsSse2(model_, points_, padded);
    count_ = 0;
}

namespace {

// Reads just the eight bytes of two floats, with no alignment needed.
inline __m128d LoadTwo(const float* from)
{
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(from))));
}

}  // namespace

// Count must be even, since each step reads and writes a full pair. Cells are written in point
// order, so where two points share one, the later light stays.
void LightCylinderPointsSse2(const ShadingModel& m, CylinderLightPoints& points, int32_t count)
{
    const __m128d lightX = _mm_set1_pd(double(m.light[0])), lightY = _mm_set1_pd(double(m.light[1]));
    const __m128d lightZ = _mm_set1_pd(double(m.light[2]));
    const __m128d eyeX = _mm_set1_pd(double(m.eye[0])), eyeY = _mm_set1_pd(double(m.eye[1]));
    const __m128d eyeZ = _mm_set1_pd(double(m.eye[2]));
    const __m128d nLength = _mm_set1_pd(double(m.normalLength));
    const __m128d diffuseLevel = _mm_set1_pd(double(m.diffuse)), two = _mm_set1_pd(2.0);
    // Without a power table there is no curve to read, so the specular part is skipped.
    const bool specular = m.specular != 0 && m.powerTable != nullptr;
    for (int32_t i = 0; i < count; i += 2) {
        const __m128d px = LoadTwo(points.px + i), py = LoadTwo(points.py + i);
        const __m128d pz = LoadTwo(points.pz + i);
        const __m128d nx = LoadTwo(points.nx + i), ny = LoadTwo(points.ny + i);
        const __m128d nz = LoadTwo(points.nz + i);
        const __m128d l0 = _mm_sub_pd(lightX, px), l1 = _mm_sub_pd(lightY, py), l2 = _mm_sub_pd(lightZ, pz);
        // The normal is not of unit length, but the sign of this product alone tells whether the
        // point faces the light.
        const __m128d d = _mm_add_pd(_mm_add_pd(_mm_mul_pd(l0, nx), _mm_mul_pd(l1, ny)), _mm_mul_pd(l2, nz));
        // Both turned away (or NaN): no light, and none of the roots and divisions is needed.
        if (_mm_movemask_pd(_mm_cmpgt_pd(d, _mm_setzero_pd())) == 0) {
            *points.cell[i] = {0, 0};
            *points.cell[i + 1] = {0, 0};
            // A pair with just one lit lane goes on; FinishCylinderLight zeroes the dark one.
            continue;
        }
        const __m128d l = _mm_sqrt_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(l0, l0), _mm_mul_pd(l1, l1)), _mm_mul_pd(l2, l2)));
        double dd[2], diffuse[2] = {0, 0}, cosines[2] = {0, 0}, es[2] = {0, 0};
        _mm_storeu_pd(dd, d);
        if (m.diffuse != 0)
            _mm_storeu_pd(diffuse, _mm_div_pd(_mm_mul_pd(diffuseLevel, d), _mm_mul_pd(nLength, l)));
        if (specular) {
            const __m128d v0 = _mm_sub_pd(eyeX, px), v1 = _mm_sub_pd(eyeY, py), v2 = _mm_sub_pd(eyeZ, pz);
            const __m128d e = _mm_add_pd(_mm_add_pd(_mm_mul_pd(v0, nx), _mm_mul_pd(v1, ny)), _mm_mul_pd(v2, nz));
            const __m128d v = _mm_sqrt_pd(
                _mm_add_pd(_mm_add_pd(_mm_mul_pd(v0, v0), _mm_mul_pd(v1, v1)), _mm_mul_pd(v2, v2)));
            const __m128d lv = _mm_mul_pd(l, v);
            // Cosine between the mirrored light ray and the eye ray, with the lengths divided out.
            // With a normal of length 2 and light and eye straight above it at 3 and 5, d is 6 and
            // e is 10: mirror is 120 / 60 = 2, view is 15 / 15 = 1, and the cosine is 1.
            const __m128d mirror = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(two, d), e),
                                              _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(nLength, nLength), l), v));
            const __m128d view =
                _mm_div_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(v0, l0), _mm_mul_pd(v1, l1)), _mm_mul_pd(v2, l2)), lv);
            _mm_storeu_pd(cosines, _mm_sub_pd(mirror, view));
            _mm_storeu_pd(es, e);
        }
        // Two lanes gain nothing from a branch-free end (the curve is read lane by lane anyway).
        for (int32_t k = 0; k < 2; ++k)
            *points.cell[i + k] = FinishCylinderLight(m, dd[k], diffuse[k], cosines[k], es[k], specular);
    }
}
