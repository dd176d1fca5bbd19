// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before BlurLanesInUse has
// found AVX2 on the processor.
#include "filters/convolution/TapPairLanes.h"

#include <immintrin.h>

namespace {

#define AVX2_INLINE static inline __attribute__((always_inline))

AVX2_INLINE __m256i Load(const int16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Colours weighed by weight x alpha / 255 (the multiply-and-shift is exact below 66,299), alpha
// by the weight itself.
AVX2_INLINE __m256i AlphaWeightedTerms(__m256i entries, __m256i weights)
{
    const __m256i alphas = _mm256_shuffle_epi32(entries, 0xFF);
    const __m256i products = _mm256_mullo_epi16(alphas, weights);
    const __m256i e = _mm256_srli_epi16(_mm256_mulhi_epu16(products, _mm256_set1_epi16(int16_t(32897))), 7);
    return _mm256_madd_epi16(entries, _mm256_blend_epi32(e, weights, 0x88));
}

}  // namespace

void SumTapPairsAvx2(const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                     bool alphaWeighted, ChannelSums* sums)
{
    for (int32_t x = 0; x < pixels; x += 8) {
        const size_t at = size_t(x) * 8;
        __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
        if (!alphaWeighted) {
            for (int32_t k = 0; k < pairs; ++k) {
                const __m256i w = _mm256_set1_epi32(weights[k]);
                const int16_t* p = rows[k] + at;
                s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(Load(p), w));
                s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(Load(p + 16), w));
                s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(Load(p + 32), w));
                s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(Load(p + 48), w));
            }
        } else {
            for (int32_t k = 0; k < pairs; ++k) {
                const __m256i w = _mm256_set1_epi32(weights[k]);
                const int16_t* p = rows[k] + at;
                s0 = _mm256_add_epi32(s0, AlphaWeightedTerms(Load(p), w));
                s1 = _mm256_add_epi32(s1, AlphaWeightedTerms(Load(p + 16), w));
                s2 = _mm256_add_epi32(s2, AlphaWeightedTerms(Load(p + 32), w));
                s3 = _mm256_add_epi32(s3, AlphaWeightedTerms(Load(p + 48), w));
            }
        }
        __m256i* out = reinterpret_cast<__m256i*>(sums + x);
        _mm256_storeu_si256(out, s0);
        _mm256_storeu_si256(out + 1, s1);
        _mm256_storeu_si256(out + 2, s2);
        _mm256_storeu_si256(out + 3, s3);
    }
}
