// Lane sets of the keying row loops: the per-pixel steps on several 32-bit lanes at once (four of
// SSE2 here, eight of AVX2 in KeyLanesAvx2.h), so that one loop written over a lane set gives
// every width alike; and the choice of the widest set the processor has.
#pragma once
#include <emmintrin.h>

#include <cstdint>

// Code built for another instruction set gets names of its own, so the linker never takes one
// build's copy of an inline function for the other's.
#if defined(__AVX2__)
#define KEY_LANES_BUILD avx2_build
#else
#define KEY_LANES_BUILD sse2_build
#endif

#define KEY_LANES_INLINE inline __attribute__((always_inline))
#define KEY_LANES_INLINE_LAMBDA __attribute__((always_inline))

namespace keying {

// The lanes this processor gives the keying rows (4 or 8), within the test limit.
int32_t KeyLanesInUse();
// Tests hold the rows to fewer lanes (4: SSE2 only); 16 lifts the limit.
void SetKeyLaneLimitForTest(int32_t lanes);

inline namespace KEY_LANES_BUILD {

// Four lanes of SSE2, which has no 32-bit min, max, select or absolute value of its own.
struct Sse2KeyLanes {
    using I = __m128i;
    using F = __m128;
    static constexpr int kLanes = 4;
    static KEY_LANES_INLINE I Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static KEY_LANES_INLINE void Store(uint8_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static KEY_LANES_INLINE I Int(int32_t v) { return _mm_set1_epi32(v); }
    static KEY_LANES_INLINE F Float(float v) { return _mm_set1_ps(v); }
    static KEY_LANES_INLINE I Iota() { return _mm_setr_epi32(0, 1, 2, 3); }
    static KEY_LANES_INLINE I And(I a, I b) { return _mm_and_si128(a, b); }
    static KEY_LANES_INLINE I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }  // b and not a
    static KEY_LANES_INLINE F AndNot(F a, F b) { return _mm_andnot_ps(a, b); }
    static KEY_LANES_INLINE I Or(I a, I b) { return _mm_or_si128(a, b); }
    static KEY_LANES_INLINE I Add(I a, I b) { return _mm_add_epi32(a, b); }
    static KEY_LANES_INLINE I Sub(I a, I b) { return _mm_sub_epi32(a, b); }
    static KEY_LANES_INLINE F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static KEY_LANES_INLINE F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static KEY_LANES_INLINE F Div(F a, F b) { return _mm_div_ps(a, b); }
    static KEY_LANES_INLINE F Min(F a, F b) { return _mm_min_ps(a, b); }
    // v where the mask is set, else 0.
    static KEY_LANES_INLINE F Only(I mask, F v) { return _mm_and_ps(_mm_castsi128_ps(mask), v); }
    template <int k> static KEY_LANES_INLINE I ShiftRight(I a) { return _mm_srli_epi32(a, k); }
    template <int k> static KEY_LANES_INLINE I ShiftRightSigned(I a) { return _mm_srai_epi32(a, k); }
    template <int k> static KEY_LANES_INLINE I ShiftLeft(I a) { return _mm_slli_epi32(a, k); }
    template <int k> static KEY_LANES_INLINE I Byte(I pixels)
    {
        return _mm_and_si128(_mm_srli_epi32(pixels, 8 * k), _mm_set1_epi32(255));
    }
    static KEY_LANES_INLINE I Greater(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static KEY_LANES_INLINE F Greater(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static KEY_LANES_INLINE I Equal(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static KEY_LANES_INLINE I Select(I mask, I a, I b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    static KEY_LANES_INLINE I Min(I a, I b) { return Select(_mm_cmpgt_epi32(a, b), b, a); }
    static KEY_LANES_INLINE I Max(I a, I b) { return Select(_mm_cmpgt_epi32(a, b), a, b); }
    // The same for lanes known to hold values within -32768 .. 32767: a 32-bit lane is then its
    // low 16 bits with their sign spread over the high 16, and one 16-bit min or max of the two
    // halves gives the 32-bit result.
    static KEY_LANES_INLINE I MinSmall(I a, I b) { return _mm_min_epi16(a, b); }
    static KEY_LANES_INLINE I MaxSmall(I a, I b) { return _mm_max_epi16(a, b); }
    static KEY_LANES_INLINE I Clamp0Small(I v) { return _mm_max_epi16(v, _mm_setzero_si128()); }
    static KEY_LANES_INLINE I Clamp0(I v) { return _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128())); }
    static KEY_LANES_INLINE I Abs(I v)
    {
        const __m128i sign = _mm_srai_epi32(v, 31);
        return _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
    }
    static KEY_LANES_INLINE F ToFloat(I v) { return _mm_cvtepi32_ps(v); }
    static KEY_LANES_INLINE I Truncate(F v) { return _mm_cvttps_epi32(v); }
    // Table entries of four indices (each within the table, so below 65536).
    static KEY_LANES_INLINE I Gather(const int32_t* table, I index)
    {
        return _mm_setr_epi32(table[_mm_extract_epi16(index, 0)], table[_mm_extract_epi16(index, 2)],
                              table[_mm_extract_epi16(index, 4)], table[_mm_extract_epi16(index, 6)]);
    }
    // Four pixels from channel lanes of at least 0: the packs saturate at 255 and interleave
    // blue, green, red and alpha.
    static KEY_LANES_INLINE I PackPixels(I blue, I green, I red, I alpha)
    {
        const __m128i blueGreen = _mm_packs_epi32(blue, green);
        const __m128i redAlpha = _mm_packs_epi32(red, alpha);
        const __m128i blueRed = _mm_unpacklo_epi16(blueGreen, redAlpha);
        const __m128i greenAlpha = _mm_unpackhi_epi16(blueGreen, redAlpha);
        return _mm_packus_epi16(_mm_unpacklo_epi16(blueRed, greenAlpha), _mm_unpackhi_epi16(blueRed, greenAlpha));
    }
};

}  // namespace KEY_LANES_BUILD
}  // namespace keying
