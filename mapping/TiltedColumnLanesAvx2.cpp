// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before TiltedColumnLanes has
// found AVX2 on the processor. The column-by-column loop's operations, eight columns at a time.
#include "mapping/TiltedColumnLanes.h"

#include <immintrin.h>

namespace {

// SaturatingTrunc of eight floats: no number gives 0, 2^31 and above the largest int32.
inline __m256i SaturatingTruncEight(__m256 v)
{
    const __m256i t = _mm256_cvttps_epi32(v);
    const __m256i high = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ));
    const __m256i none = _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_UNORD_Q));
    return _mm256_andnot_si256(none, _mm256_blendv_epi8(t, _mm256_set1_epi32(0x7FFFFFFF), high));
}

}  // namespace

void TiltedColumnsAvx2(const TiltedColumnRow& row, int32_t c, int32_t count, int32_t* bigX, int32_t* bigY,
                       int32_t* bigZ)
{
    const __m256 dy2 = _mm256_set1_ps(row.dy2), k = _mm256_set1_ps(row.k), one = _mm256_set1_ps(1.0f);
    const __m256 two = _mm256_set1_ps(2.0f), four = _mm256_set1_ps(4.0f), scale = _mm256_set1_ps(256.0f);
    const __m256 excess = _mm256_set1_ps(row.eyeExcess), d = _mm256_set1_ps(row.eyeDistance);
    const __m256 dy = _mm256_set1_ps(row.dy), sign = _mm256_set1_ps(-0.0f);
    const __m256i ramp = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    const int32_t cc = row.centreColumn;
    for (int32_t n = 0; n < count; n += 8, c += 8) {
        // The coefficients run down the tables from entry `top`, clamped to them.
        __m256 tc, qc, lc;
        const int32_t top = row.coeffOrigin - (c - cc);
        if (top - 7 >= 0 && top <= row.columns - 1) {
            tc = _mm256_permutevar8x32_ps(_mm256_loadu_ps(row.tiltCoeff + top - 7), backwards);
            qc = _mm256_permutevar8x32_ps(_mm256_loadu_ps(row.quadCoeff + top - 7), backwards);
            lc = _mm256_permutevar8x32_ps(_mm256_loadu_ps(row.linearCoeff + top - 7), backwards);
        } else {
            const __m256i i = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(_mm256_set1_epi32(top), ramp),
                                                                _mm256_setzero_si256()),
                                               _mm256_set1_epi32(row.columns - 1));
            tc = _mm256_i32gather_ps(row.tiltCoeff, i, 4);
            qc = _mm256_i32gather_ps(row.quadCoeff, i, 4);
            lc = _mm256_i32gather_ps(row.linearCoeff, i, 4);
        }
        const __m256 dist = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(c - cc), ramp));
        const __m256 a = _mm256_add_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(dy2, tc), one), qc),
                                       _mm256_div_ps(k, _mm256_mul_ps(dist, dist)));
        const __m256 b = _mm256_sub_ps(lc, _mm256_div_ps(k, dist));
        const __m256 disc = _mm256_sub_ps(_mm256_mul_ps(b, b), _mm256_mul_ps(_mm256_mul_ps(four, a), excess));
        const __m256 minusB = _mm256_xor_ps(b, sign);
        const __m256 root = _mm256_sqrt_ps(disc);
        const __m256 outer = row.insideView ? _mm256_sub_ps(minusB, root) : _mm256_add_ps(minusB, root);
        const __m256 negative = _mm256_cmp_ps(disc, _mm256_setzero_ps(), _CMP_LT_OQ);
        const __m256 x = _mm256_div_ps(_mm256_blendv_ps(outer, minusB, negative), _mm256_mul_ps(two, a));
        const __m256 x256 = _mm256_mul_ps(scale, x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bigX + n), SaturatingTruncEight(x256));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bigZ + n),
                            SaturatingTruncEight(_mm256_mul_ps(_mm256_mul_ps(scale, _mm256_sub_ps(one, _mm256_div_ps(x, dist))), d)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bigY + n),
                            SaturatingTruncEight(_mm256_div_ps(_mm256_mul_ps(x256, dy), dist)));
    }
}
