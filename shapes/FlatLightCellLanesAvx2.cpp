// Built for AVX2: runs only after SurfaceLightLanesInUse has found it. The four-lane mapping's
// steps on eight lanes, in the same order.
#include "shapes/FlatLightCellLanes.h"

#include <immintrin.h>

int32_t MapFlatCellsAvx2(const FlatCellMapping& mapping, const float* v, const float* dv, const float* h,
                         const float* dh, int32_t count, float* x, float* y, float* z)
{
    const float(&m)[4][3] = mapping.m;
    const __m256 originV = _mm256_set1_ps(mapping.originV);
    const __m256 originH = _mm256_set1_ps(mapping.originH);
    const __m256 half = _mm256_set1_ps(0.5f);
    __m256 row0[3], row1[3], row3[3], zLane[3];
    for (int c = 0; c < 3; ++c) {
        row0[c] = _mm256_set1_ps(m[0][c]);
        row1[c] = _mm256_set1_ps(m[1][c]);
        row3[c] = _mm256_set1_ps(m[3][c]);
        zLane[c] = _mm256_mul_ps(_mm256_setzero_ps(), _mm256_set1_ps(m[2][c]));
    }
    float* out[3] = {x, y, z};
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 cv = _mm256_add_ps(_mm256_add_ps(originV, _mm256_loadu_ps(v + i)),
                                        _mm256_mul_ps(_mm256_loadu_ps(dv + i), half));
        const __m256 ch = _mm256_add_ps(_mm256_add_ps(originH, _mm256_loadu_ps(h + i)),
                                        _mm256_mul_ps(_mm256_loadu_ps(dh + i), half));
        for (int c = 0; c < 3; ++c)
            _mm256_storeu_ps(out[c] + i,
                             _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(ch, row0[c]),
                                                                       _mm256_mul_ps(cv, row1[c])),
                                                         zLane[c]),
                                           row3[c]));
    }
    return i;
}
