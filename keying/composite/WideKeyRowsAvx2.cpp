// Built with AVX2 enabled (see keying/CMakeLists.txt): nothing here may run before WideKeyRows
// has found AVX2 on the processor.
#include "keying/composite/WideKeyLanes.h"

#include <immintrin.h>

namespace keying {
namespace composite {

namespace {

// Eight lanes of AVX2. Its byte packs and unpacks work within each 128-bit half, so the packing
// of four pixels per half is the SSE2 one.
struct Avx2KeyLanes {
    using I = __m256i;
    using F = __m256;
    static constexpr int kLanes = 8;
    static WIDE_KEY_INLINE I Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static WIDE_KEY_INLINE void Store(uint8_t* p, I v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static WIDE_KEY_INLINE I Int(int32_t v) { return _mm256_set1_epi32(v); }
    static WIDE_KEY_INLINE F Float(float v) { return _mm256_set1_ps(v); }
    static WIDE_KEY_INLINE I Iota() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static WIDE_KEY_INLINE I And(I a, I b) { return _mm256_and_si256(a, b); }
    static WIDE_KEY_INLINE I AndNot(I a, I b) { return _mm256_andnot_si256(a, b); }  // b and not a
    static WIDE_KEY_INLINE F AndNot(F a, F b) { return _mm256_andnot_ps(a, b); }
    static WIDE_KEY_INLINE I Or(I a, I b) { return _mm256_or_si256(a, b); }
    static WIDE_KEY_INLINE I Add(I a, I b) { return _mm256_add_epi32(a, b); }
    static WIDE_KEY_INLINE I Sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    static WIDE_KEY_INLINE F Sub(F a, F b) { return _mm256_sub_ps(a, b); }
    static WIDE_KEY_INLINE F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static WIDE_KEY_INLINE F Div(F a, F b) { return _mm256_div_ps(a, b); }
    template <int k> static WIDE_KEY_INLINE I ShiftRight(I a) { return _mm256_srli_epi32(a, k); }
    template <int k> static WIDE_KEY_INLINE I ShiftRightSigned(I a) { return _mm256_srai_epi32(a, k); }
    template <int k> static WIDE_KEY_INLINE I ShiftLeft(I a) { return _mm256_slli_epi32(a, k); }
    template <int k> static WIDE_KEY_INLINE I Byte(I pixels)
    {
        return _mm256_and_si256(_mm256_srli_epi32(pixels, 8 * k), _mm256_set1_epi32(255));
    }
    static WIDE_KEY_INLINE I Greater(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    static WIDE_KEY_INLINE F Greater(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OS); }
    static WIDE_KEY_INLINE I Equal(I a, I b) { return _mm256_cmpeq_epi32(a, b); }
    static WIDE_KEY_INLINE I Select(I mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }
    static WIDE_KEY_INLINE I Min(I a, I b) { return _mm256_min_epi32(a, b); }
    static WIDE_KEY_INLINE I Max(I a, I b) { return _mm256_max_epi32(a, b); }
    static WIDE_KEY_INLINE I Clamp0(I v) { return _mm256_max_epi32(v, _mm256_setzero_si256()); }
    static WIDE_KEY_INLINE I Abs(I v) { return _mm256_abs_epi32(v); }
    static WIDE_KEY_INLINE F ToFloat(I v) { return _mm256_cvtepi32_ps(v); }
    static WIDE_KEY_INLINE I Truncate(F v) { return _mm256_cvttps_epi32(v); }
    static WIDE_KEY_INLINE I Gather(const int32_t* table, I index) { return _mm256_i32gather_epi32(table, index, 4); }
    static WIDE_KEY_INLINE I PackPixels(I blue, I green, I red, I alpha)
    {
        const __m256i blueGreen = _mm256_packs_epi32(blue, green);
        const __m256i redAlpha = _mm256_packs_epi32(red, alpha);
        const __m256i blueRed = _mm256_unpacklo_epi16(blueGreen, redAlpha);
        const __m256i greenAlpha = _mm256_unpackhi_epi16(blueGreen, redAlpha);
        return _mm256_packus_epi16(_mm256_unpacklo_epi16(blueRed, greenAlpha),
                                   _mm256_unpackhi_epi16(blueRed, greenAlpha));
    }
};

}  // namespace

void WideKeyRowsAvx2(const WideKeyTables& tables, const CompositeFrame& frame, int32_t firstRow, int32_t rows)
{
    WideKeyRowsByBacking<Avx2KeyLanes>(tables, frame, firstRow, rows);
}

}  // namespace composite
}  // namespace keying
