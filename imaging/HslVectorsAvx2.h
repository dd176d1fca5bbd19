// The eight AVX2 lanes HslModes works on. Only for files built with AVX2 enabled (see
// CMakeLists.txt), whose code runs after a run-time check has found AVX2 on the processor.
#pragma once
#include <immintrin.h>

#include <cstdint>

#define HSL_AVX2_INLINE static inline __attribute__((always_inline))

namespace hsl_vectors {

// Eight lanes of AVX2; a blend takes the place of the three-step select.
struct Avx2Lanes {
    using I = __m256i;
    using F = __m256;
    static constexpr int kLanes = 8;
    HSL_AVX2_INLINE I Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    HSL_AVX2_INLINE void Store(uint32_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    HSL_AVX2_INLINE I Int(int32_t v) { return _mm256_set1_epi32(v); }
    HSL_AVX2_INLINE F Float(float v) { return _mm256_set1_ps(v); }
    HSL_AVX2_INLINE I And(I a, I b) { return _mm256_and_si256(a, b); }
    HSL_AVX2_INLINE I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    HSL_AVX2_INLINE I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    template <int k> HSL_AVX2_INLINE I ShiftRight(I a) { return _mm256_srli_epi32(a, k); }
    template <int k> HSL_AVX2_INLINE I ShiftRightSigned(I a) { return _mm256_srai_epi32(a, k); }
    HSL_AVX2_INLINE I Max16(I a, I b) { return _mm256_max_epi16(a, b); }
    HSL_AVX2_INLINE I Min16(I a, I b) { return _mm256_min_epi16(a, b); }
    HSL_AVX2_INLINE F Add(F a, F b) { return _mm256_add_ps(a, b); }
    HSL_AVX2_INLINE F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    HSL_AVX2_INLINE F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    HSL_AVX2_INLINE F Div(F a, F b) { return _mm256_div_ps(a, b); }
    HSL_AVX2_INLINE F Min(F a, F b) { return _mm256_min_ps(a, b); }
    HSL_AVX2_INLINE F Max(F a, F b) { return _mm256_max_ps(a, b); }
    using M = __m256i;
    HSL_AVX2_INLINE M Equal(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    HSL_AVX2_INLINE M Less(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_LT_OS)); }
    HSL_AVX2_INLINE M NotLess(F a, F b) { return _mm256_castps_si256(_mm256_cmp_ps(a, b, _CMP_GE_OS)); }
    HSL_AVX2_INLINE M Both(M a, M b) { return _mm256_and_si256(a, b); }
    HSL_AVX2_INLINE M Unless(M a, M b) { return _mm256_andnot_si256(a, b); }
    HSL_AVX2_INLINE I Select(M mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }
    HSL_AVX2_INLINE F Select(M mask, F a, F b) { return _mm256_blendv_ps(b, a, _mm256_castsi256_ps(mask)); }
    HSL_AVX2_INLINE F Only(M mask, F v) { return _mm256_and_ps(_mm256_castsi256_ps(mask), v); }
    HSL_AVX2_INLINE F Except(M mask, F v) { return _mm256_andnot_ps(_mm256_castsi256_ps(mask), v); }
    HSL_AVX2_INLINE F ToFloat(I a) { return _mm256_cvtepi32_ps(a); }
    HSL_AVX2_INLINE I Truncate(F a) { return _mm256_cvttps_epi32(a); }
    HSL_AVX2_INLINE I Words(int16_t v) { return _mm256_set1_epi16(v); }
    // Pixels from four lanes of bytes (each 0..255): packed to bytes as b, r, g, a runs of four,
    // then each pixel's bytes gathered in B, G, R, A order.
    HSL_AVX2_INLINE I Pixels(I a, I r, I g, I b)
    {
        const __m256i runs = _mm256_packus_epi16(_mm256_packs_epi32(b, r), _mm256_packs_epi32(g, a));
        const __m256i order = _mm256_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15,
                                               0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15);
        return _mm256_shuffle_epi8(runs, order);
    }
    // As the SSE2 fade, with the even and the odd bytes of each 16-bit lane taken apart by masks
    // and shifts rather than unpacked, which keeps the shuffle unit free.
    HSL_AVX2_INLINE I Fade(I m, I s, I doubledWeight)
    {
        const __m256i bytes = _mm256_set1_epi16(0xFF);
        const __m256i sEven = _mm256_and_si256(s, bytes), sOdd = _mm256_srli_epi16(s, 8);
        const __m256i mEven = _mm256_and_si256(m, bytes), mOdd = _mm256_srli_epi16(m, 8);
        const __m256i even = _mm256_add_epi16(
            sEven, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(mEven, sEven), 7), doubledWeight));
        const __m256i odd = _mm256_add_epi16(
            sOdd, _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_sub_epi16(mOdd, sOdd), 7), doubledWeight));
        const __m256i faded = _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
        return _mm256_blendv_epi8(faded, m, _mm256_set1_epi32(int(0xFF000000u)));
    }
};

}  // namespace hsl_vectors
