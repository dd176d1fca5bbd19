// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before BlurLanesInUse has
// found AVX2 on the processor.
#include "imaging/UnsharpCombine.h"

#include <immintrin.h>

namespace {

// As SharpenWords of the SSE2 row: each 128-bit half on its own.
static inline __attribute__((always_inline)) __m256i SharpenWords(__m256i s, __m256i d, __m256i factors)
{
    const __m256i first = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(s, d), factors), 8);
    const __m256i second = _mm256_srai_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(s, d), factors), 8);
    // The unpacks and packs all stay within 128-bit halves, so pixel order survives without a
    // permute.
    return _mm256_packs_epi32(first, second);
}

}  // namespace

// Turns D into S + k * (S - D) / 256 per byte, then moves it back towards S by up to limit. With S
// 100, D 90, amount 32, limit 2: k is 96, sharp 26560 >> 8 = 103, stored 101. The last count % 8
// pixels stay untouched.
void SharpenAndStepRowAvx2(const uint32_t* S, uint32_t* D, int32_t count, int32_t amount, int32_t limit)
{
    const int32_t k = 3 * amount;
    // The uint16_t cast keeps the sign bits of -k out of the other word; 256 + k must not exceed
    // 32767.
    const __m256i factors =
        _mm256_set1_epi32(int32_t(uint32_t(uint16_t(256 + k)) | uint32_t(uint16_t(-k)) << 16));
    const __m256i reach = _mm256_set1_epi8(int8_t(uint8_t(limit)));
    const __m256i zero = _mm256_setzero_si256();
    for (int32_t x = 0; x + 8 <= count; x += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(S + x));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(D + x));
        const __m256i low = SharpenWords(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), factors);
        const __m256i high = SharpenWords(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), factors);
        const __m256i sharp = _mm256_packus_epi16(low, high);
        // Only one of down and up can be nonzero, and neither passes s, so the wrapping arithmetic
        // below cannot overflow.
        const __m256i down = _mm256_min_epu8(_mm256_subs_epu8(sharp, s), reach);
        const __m256i up = _mm256_min_epu8(_mm256_subs_epu8(s, sharp), reach);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + x), _mm256_add_epi8(_mm256_sub_epi8(sharp, down), up));
    }
}
