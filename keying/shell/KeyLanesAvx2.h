// Eight lanes of AVX2 for the keying row loops (the four-lane set is in KeyLanes.h). Only files
// built with AVX2 enabled include this, and nothing in them may run before KeyLanesInUse() has
// found AVX2 on the processor.
#pragma once
#include "keying/shell/KeyLanes.h"

#include <immintrin.h>

#if !defined(__AVX2__)
#error "KeyLanesAvx2.h needs a file built with AVX2 enabled"
#endif

namespace keying {
inline namespace KEY_LANES_BUILD {

// Eight lanes of AVX2. Its byte packs and unpacks work within each 128-bit half, so the packing
// of four pixels per half is the SSE2 one.
struct Avx2KeyLanes {
    using I = __m256i;
    using F = __m256;
    static constexpr int kLanes = 8;
    static KEY_LANES_INLINE I Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static KEY_LANES_INLINE void Store(uint8_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static KEY_LANES_INLINE I Int(int32_t v) { return _mm256_set1_epi32(v); }
    static KEY_LANES_INLINE F Float(float v) { return _mm256_set1_ps(v); }
    static KEY_LANES_INLINE I Iota() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static KEY_LANES_INLINE I And(I a, I b) { return _mm256_and_si256(a, b); }
    static KEY_LANES_INLINE I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }  // b and not a
    static KEY_LANES_INLINE F AndNot(F a, F b) { return _mm256_andnot_ps(a, b); }
    static KEY_LANES_INLINE I Or(I a, I b) { return _mm256_or_si256(a, b); }
    static KEY_LANES_INLINE I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    static KEY_LANES_INLINE I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    static KEY_LANES_INLINE F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static KEY_LANES_INLINE F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static KEY_LANES_INLINE F Div(F a, F b) { return _mm256_div_ps(a, b); }
    static KEY_LANES_INLINE F Min(F a, F b) { return _mm256_min_ps(a, b); }
    // v where the mask is set, else 0.
    static KEY_LANES_INLINE F Only(I mask, F v) { return _mm256_and_ps(_mm256_castsi256_ps(mask), v); }
    template <int k> static KEY_LANES_INLINE I ShiftRight(I a) { return _mm256_srli_epi32(a, k); }
    template <int k> static KEY_LANES_INLINE I ShiftRightSigned(I a) { return _mm256_srai_epi32(a, k); }
    template <int k> static KEY_LANES_INLINE I ShiftLeft(I a) { return _mm256_slli_epi32(a, k); }
    template <int k> static KEY_LANES_INLINE I Byte(I pixels)
    {
        return _mm256_and_si256(_mm256_srli_epi32(pixels, 8 * k), _mm256_set1_epi32(255));
    }
    static KEY_LANES_INLINE I Greater(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static KEY_LANES_INLINE F Greater(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static KEY_LANES_INLINE I Equal(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static KEY_LANES_INLINE I Select(I mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }
    static KEY_LANES_INLINE I Min(I a, I b) { return _mm256_min_epi32(a, b); }
    static KEY_LANES_INLINE I Max(I a, I b) { return _mm256_max_epi32(a, b); }
    // AVX2 has 32-bit min and max of its own: small lanes need nothing else.
    static KEY_LANES_INLINE I MinSmall(I a, I b) { return _mm256_min_epi32(a, b); }
    static KEY_LANES_INLINE I MaxSmall(I a, I b) { return _mm256_max_epi32(a, b); }
    static KEY_LANES_INLINE I Clamp0Small(I v) { return _mm256_max_epi32(v, _mm256_setzero_si256()); }
    static KEY_LANES_INLINE I Clamp0(I v) { return _mm256_max_epi32(v, _mm256_setzero_si256()); }
    static KEY_LANES_INLINE I Abs(I v) { return _mm256_abs_epi32(v); }
    static KEY_LANES_INLINE F ToFloat(I v) { return _mm256_cvtepi32_ps(v); }
    static KEY_LANES_INLINE I Truncate(F v) { return _mm256_cvttps_epi32(v); }
    static KEY_LANES_INLINE I Gather(const int32_t* table, I index) { return _mm256_i32gather_epi32(table, index, 4); }
    static KEY_LANES_INLINE I PackPixels(I blue, I green, I red, I alpha)
    {
        const __m256i blueGreen = _mm256_packs_epi32(blue, green);
        const __m256i redAlpha = _mm256_packs_epi32(red, alpha);
        const __m256i blueRed = _mm256_unpacklo_epi16(blueGreen, redAlpha);
        const __m256i greenAlpha = _mm256_unpackhi_epi16(blueGreen, redAlpha);
        return _mm256_packus_epi16(_mm256_unpacklo_epi16(blueRed, greenAlpha),
                                   _mm256_unpackhi_epi16(blueRed, greenAlpha));
    }
};

}  // namespace KEY_LANES_BUILD
}  // namespace keying
