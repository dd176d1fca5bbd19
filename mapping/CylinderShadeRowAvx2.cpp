// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before MeshResampleLanes has
// found AVX2 on the processor. The four-pixel white light's operations, each 128-bit half of a
// register holding what one four-pixel step held.
#include "mapping/CylinderShadeRow.h"

#include "shapes/LightChannelLanesAvx2.h"

#include <immintrin.h>

void ShadeWhiteRowAvx2(const RowShading& shading, uint32_t* row, const LightCell* lights, int32_t start,
                       int32_t end)
{
    const bool highlight = shading.mode == RowShading::kWhiteHighlight;
    const __m256i ambient = _mm256_set1_epi32(shading.ambient);
    const __m256i outside = _mm256_set1_epi32(~0x7FFF);
    int32_t x = start;
    for (; x + 8 <= end; x += 8) {
        const __m256 first = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lights + x)));
        const __m256 second =
            _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lights + x + 4)));
        // The shuffles leave cells 0, 1, 4, 5 in the low half and 2, 3, 6, 7 in the high one.
        const __m256i diffuse = _mm256_permute4x64_epi64(
            _mm256_castps_si256(_mm256_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))), _MM_SHUFFLE(3, 1, 2, 0));
        const __m256i factor = _mm256_add_epi32(ambient, diffuse);
        const __m256i s = highlight ? _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(
                                                                   first, second, _MM_SHUFFLE(3, 1, 3, 1))),
                                                               _MM_SHUFFLE(3, 1, 2, 0))
                                    : _mm256_setzero_si256();
        // a + d and s within 0 .. 2^15 - 1: no product or sum of the formula wraps. Else the
        // pixel-by-pixel formula.
        const __m256i inside =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_or_si256(factor, s), outside), _mm256_setzero_si256());
        if (_mm256_movemask_epi8(inside) != -1) {
            shading.ApplyShadingToRow(row, lights, x, x + 8);
            continue;
        }
        __m256i* at = reinterpret_cast<__m256i*>(row + x);
        _mm256_storeu_si256(at, ScaleLightChannelsEight(_mm256_loadu_si256(at), _mm256_slli_epi32(factor, 8), s));
    }
    shading.ApplyShadingToRow(row, lights, x, end);
}
