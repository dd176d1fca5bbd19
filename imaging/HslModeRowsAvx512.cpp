// Built with AVX-512 (foundation and byte/word instructions) enabled, see CMakeLists.txt: nothing
// here may run before HslModeRow has found both on the processor.
#include "imaging/HslModeRows.h"

#include "imaging/HslVectors.h"

#include <immintrin.h>

namespace {

#define AVX512_INLINE static inline __attribute__((always_inline))

// Sixteen lanes of AVX-512; compares give mask registers, which select and zero lanes directly.
struct Avx512Lanes {
    using I = __m512i;
    using F = __m512;
    using M = __mmask16;
    static constexpr int kLanes = 16;
    // Unaligned forms, because a row may start at any pixel address.
    AVX512_INLINE I Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    AVX512_INLINE void Store(uint32_t* p, I v) { _mm512_storeu_si512(p, v); }
    AVX512_INLINE I Int(int32_t v) { return _mm512_set1_epi32(v); }
    AVX512_INLINE F Float(float v) { return _mm512_set1_ps(v); }
    AVX512_INLINE I And(I a, I b) { return _mm512_and_si512(a, b); }
    AVX512_INLINE I Add(I a, I b) { return _mm512_add_epi32(a, b); }
    AVX512_INLINE I Sub(I a, I b) { return _mm512_sub_epi32(a, b); }
    template <int k> AVX512_INLINE I ShiftRight(I a) { return _mm512_srli_epi32(a, k); }
    // Copies the sign bit: a shift by 31 gives all ones in negative lanes, which WholeHue uses to
    // add 360 only there.
    template <int k> AVX512_INLINE I ShiftRightSigned(I a) { return _mm512_srai_epi32(a, k); }
    // Compares 16-bit halves, so the result is right only for lanes from 0 to 32767; channel
    // values and their sums, at most 510, fit.
    AVX512_INLINE I Max16(I a, I b) { return _mm512_max_epi16(a, b); }
    AVX512_INLINE I Min16(I a, I b) { return _mm512_min_epi16(a, b); }
    AVX512_INLINE F Add(F a, F b) { return _mm512_add_ps(a, b); }
    AVX512_INLINE F Sub(F a, F b) { return _mm512_sub_ps(a, b); }
    AVX512_INLINE F Mul(F a, F b) { return _mm512_mul_ps(a, b); }
    AVX512_INLINE F Div(F a, F b) { return _mm512_div_ps(a, b); }
    AVX512_INLINE F Min(F a, F b) { return _mm512_min_ps(a, b); }
    AVX512_INLINE F Max(F a, F b) { return _mm512_max_ps(a, b); }
    AVX512_INLINE M Equal(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b); }
    AVX512_INLINE M Less(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OS); }
    // An ordered compare, false when either side is NaN, as in the SSE2 form; it is not the plain
    // inverse of Less.
    AVX512_INLINE M NotLess(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GE_OS); }
    AVX512_INLINE M Both(M a, M b) { return M(a & b); }
    AVX512_INLINE M Unless(M a, M b) { return M(b & ~a); }
    // The blend takes its last operand where the mask bit is set, hence b before a.
    AVX512_INLINE I Select(M mask, I a, I b) { return _mm512_mask_blend_epi32(mask, b, a); }
    AVX512_INLINE F Select(M mask, F a, F b) { return _mm512_mask_blend_ps(mask, b, a); }
    AVX512_INLINE F Only(M mask, F v) { return _mm512_maskz_mov_ps(mask, v); }
    // The complement is computed as an int; the cast trims it back to the sixteen lane bits.
    AVX512_INLINE F Except(M mask, F v) { return _mm512_maskz_mov_ps(M(~mask), v); }
    AVX512_INLINE F ToFloat(I a) { return _mm512_cvtepi32_ps(a); }
    AVX512_INLINE I Truncate(F a) { return _mm512_cvttps_epi32(a); }
    AVX512_INLINE I Words(int16_t v) { return _mm512_set1_epi16(v); }
    // As the AVX2 form, in each 128-bit quarter.
    AVX512_INLINE I Pixels(I a, I r, I g, I b)
    {
        // Both packing steps stay inside a quarter, so each quarter ends up with its own four
        // pixels as bytes b0-b3, r0-r3, g0-g3, a0-a3. Values of 0..255 pass the saturation
        // unchanged.
        const __m512i runs = _mm512_packus_epi16(_mm512_packs_epi32(b, r), _mm512_packs_epi32(g, a));
        // Picks one byte from each run per pixel: bytes 0, 8, 4 and 12 are b0, g0, r0 and a0, the
        // memory order of a pixel.
        const __m512i order =
            _mm512_broadcast_i32x4(_mm_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15));
        return _mm512_shuffle_epi8(runs, order);
    }
    // As the SSE2 fade, in each 128-bit quarter; the alpha bytes come from m.
    AVX512_INLINE I Fade(I m, I s, I doubledWeight)
    {
        const __m512i zero = _mm512_setzero_si512();
        const __m512i sLow = _mm512_unpacklo_epi8(s, zero), sHigh = _mm512_unpackhi_epi8(s, zero);
        // Shifting by 7, doubling the weight and keeping the high 16 bits make up the shift by 8.
        // For m = 200, s = 100 and weight 128 the product is 12800 * 256, its high half 50 and the
        // result 150. A difference of -255 becomes -32640, which still fits a signed word.
        const __m512i low = _mm512_add_epi16(
            sLow, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(_mm512_unpacklo_epi8(m, zero), sLow), 7),
                                     doubledWeight));
        const __m512i high = _mm512_add_epi16(
            sHigh, _mm512_mulhi_epi16(_mm512_slli_epi16(_mm512_sub_epi16(_mm512_unpackhi_epi8(m, zero), sHigh), 7),
                                      doubledWeight));
        // The mask has one bit per byte, and 8 in each hex digit marks byte 3 of a pixel, its
        // alpha. Packing low with high undoes the unpacking within each quarter, so pixels return
        // to their places.
        return _mm512_mask_blend_epi8(0x8888888888888888ull, _mm512_packus_epi16(low, high), m);
    }
};

using Modes = hsl_vectors::HslModes<Avx512Lanes>;

}  // namespace

void HslModeRowAvx512(int32_t mode, const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count,
                      const HslRowWeights& weights)
{
    // The mode is chosen once per call, outside the pixel loop. Rows loads and stores sixteen
    // pixels a step, so a count that is no multiple of 16 would run past the end of the rows.
    switch (mode) {
    case 17: Modes::Rows<17>(src, layer, out, count, weights); break;
    case 18: Modes::Rows<18>(src, layer, out, count, weights); break;
    case 19: Modes::Rows<19>(src, layer, out, count, weights); break;
    default: Modes::Rows<20>(src, layer, out, count, weights); break;
    }
    // Leave the upper register halves clean for SSE code that follows.
    _mm256_zeroupper();
}
