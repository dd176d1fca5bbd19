#include "shapes/FlatLightCellLanes.h"
#include "shapes/SurfaceLightLanes.h"

#include <emmintrin.h>

void MapFlatCells(const FlatCellMapping& mapping, const float* v, const float* dv, const float* h, const float* dh,
                  int32_t count, float* x, float* y, float* z)
{
    const float(&m)[4][3] = mapping.m;
    // The image point's z is 0, yet its product stays: 0 x m20 is -0 for a negative m20, NaN for
    // an infinite one, and a sum of -0 then stays -0 where an omitted term would not.
    const float zTerm[3] = {0.0f * m[2][0], 0.0f * m[2][1], 0.0f * m[2][2]};
    int32_t i = 0;
    if (count >= 8 && SurfaceLightLanesInUse() >= 8)
        i = MapFlatCellsAvx2(mapping, v, dv, h, dh, count, x, y, z);
    const __m128 originV = _mm_set1_ps(mapping.originV);
    const __m128 originH = _mm_set1_ps(mapping.originH);
    const __m128 half = _mm_set1_ps(0.5f);
    __m128 row0[3], row1[3], row3[3], zLane[3];
    for (int c = 0; c < 3; ++c) {
        row0[c] = _mm_set1_ps(m[0][c]);
        row1[c] = _mm_set1_ps(m[1][c]);
        row3[c] = _mm_set1_ps(m[3][c]);
        zLane[c] = _mm_set1_ps(zTerm[c]);
    }
    float* out[3] = {x, y, z};
    for (; i + 4 <= count; i += 4) {
        // The centre's (column, row) = (h, v) is the point's (x, y).
        const __m128 cv = _mm_add_ps(_mm_add_ps(originV, _mm_loadu_ps(v + i)), _mm_mul_ps(_mm_loadu_ps(dv + i), half));
        const __m128 ch = _mm_add_ps(_mm_add_ps(originH, _mm_loadu_ps(h + i)), _mm_mul_ps(_mm_loadu_ps(dh + i), half));
        for (int c = 0; c < 3; ++c)
            _mm_storeu_ps(out[c] + i, _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(ch, row0[c]), _mm_mul_ps(cv, row1[c])),
                                                            zLane[c]),
                                                 row3[c]));
    }
    for (; i < count; ++i) {
        const float cv = mapping.originV + v[i] + dv[i] * 0.5f;
        const float ch = mapping.originH + h[i] + dh[i] * 0.5f;
        for (int c = 0; c < 3; ++c)
            out[c][i] = ch * m[0][c] + cv * m[1][c] + zTerm[c] + m[3][c];
    }
}
