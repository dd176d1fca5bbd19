#include "keying/composite/WideKeyRows.h"

#include "keying/composite/WideKeyLanes.h"

#include <emmintrin.h>

#include <atomic>

namespace keying {
namespace composite {

namespace {

// Four lanes of SSE2, which has no 32-bit min, max, select or absolute value of its own.
struct Sse2KeyLanes {
    using I = __m128i;
    using F = __m128;
    static constexpr int kLanes = 4;
    static WIDE_KEY_INLINE I Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static WIDE_KEY_INLINE void Store(uint8_t* p, I v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static WIDE_KEY_INLINE I Int(int32_t v) { return _mm_set1_epi32(v); }
    static WIDE_KEY_INLINE F Float(float v) { return _mm_set1_ps(v); }
    static WIDE_KEY_INLINE I Iota() { return _mm_setr_epi32(0, 1, 2, 3); }
    static WIDE_KEY_INLINE I And(I a, I b) { return _mm_and_si128(a, b); }
    static WIDE_KEY_INLINE I AndNot(I a, I b) { return _mm_andnot_si128(a, b); }  // b and not a
    static WIDE_KEY_INLINE F AndNot(F a, F b) { return _mm_andnot_ps(a, b); }
    static WIDE_KEY_INLINE I Or(I a, I b) { return _mm_or_si128(a, b); }
    static WIDE_KEY_INLINE I Add(I a, I b) { return _mm_add_epi32(a, b); }
    static WIDE_KEY_INLINE I Sub(I a, I b) { return _mm_sub_epi32(a, b); }
    static WIDE_KEY_INLINE F Sub(F a, F b) { return _mm_sub_ps(a, b); }
    static WIDE_KEY_INLINE F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static WIDE_KEY_INLINE F Div(F a, F b) { return _mm_div_ps(a, b); }
    template <int k> static WIDE_KEY_INLINE I ShiftRight(I a) { return _mm_srli_epi32(a, k); }
    template <int k> static WIDE_KEY_INLINE I ShiftRightSigned(I a) { return _mm_srai_epi32(a, k); }
    template <int k> static WIDE_KEY_INLINE I ShiftLeft(I a) { return _mm_slli_epi32(a, k); }
    template <int k> static WIDE_KEY_INLINE I Byte(I pixels)
    {
        return _mm_and_si128(_mm_srli_epi32(pixels, 8 * k), _mm_set1_epi32(255));
    }
    static WIDE_KEY_INLINE I Greater(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    static WIDE_KEY_INLINE F Greater(F a, F b) { return _mm_cmpgt_ps(a, b); }
    static WIDE_KEY_INLINE I Equal(I a, I b) { return _mm_cmpeq_epi32(a, b); }
    static WIDE_KEY_INLINE I Select(I mask, I a, I b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    static WIDE_KEY_INLINE I Min(I a, I b) { return Select(_mm_cmpgt_epi32(a, b), b, a); }
    static WIDE_KEY_INLINE I Max(I a, I b) { return Select(_mm_cmpgt_epi32(a, b), a, b); }
    static WIDE_KEY_INLINE I Clamp0(I v) { return _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128())); }
    static WIDE_KEY_INLINE I Abs(I v)
    {
        const __m128i sign = _mm_srai_epi32(v, 31);
        return _mm_sub_epi32(_mm_xor_si128(v, sign), sign);
    }
    static WIDE_KEY_INLINE F ToFloat(I v) { return _mm_cvtepi32_ps(v); }
    static WIDE_KEY_INLINE I Truncate(F v) { return _mm_cvttps_epi32(v); }
    // Table entries of four indices (each within the table, so below 65536).
    static WIDE_KEY_INLINE I Gather(const int32_t* table, I index)
    {
        return _mm_setr_epi32(table[_mm_extract_epi16(index, 0)], table[_mm_extract_epi16(index, 2)],
                              table[_mm_extract_epi16(index, 4)], table[_mm_extract_epi16(index, 6)]);
    }
    // Four pixels from channel lanes of at least 0: the packs saturate at 255 and interleave
    // blue, green, red and alpha.
    static WIDE_KEY_INLINE I PackPixels(I blue, I green, I red, I alpha)
    {
        const __m128i blueGreen = _mm_packs_epi32(blue, green);
        const __m128i redAlpha = _mm_packs_epi32(red, alpha);
        const __m128i blueRed = _mm_unpacklo_epi16(blueGreen, redAlpha);
        const __m128i greenAlpha = _mm_unpackhi_epi16(blueGreen, redAlpha);
        return _mm_packus_epi16(_mm_unpacklo_epi16(blueRed, greenAlpha), _mm_unpackhi_epi16(blueRed, greenAlpha));
    }
};

std::atomic<int32_t> gLaneLimit{16};

// The processor has the instructions and the system saves their registers (the check reads
// both).
int32_t ProcessorLanes()
{
    static const int32_t lanes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? 8 : 4;
    }();
    return lanes;
}

}  // namespace

int32_t KeyerLanesInUse()
{
    const int32_t lanes = ProcessorLanes();
    return lanes <= gLaneLimit.load(std::memory_order_relaxed) ? lanes : 4;
}

void SetKeyerLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes);
}

void WideKeyRows(const WideKeyTables& tables, const CompositeFrame& frame, int32_t firstRow, int32_t rows)
{
    if (KeyerLanesInUse() >= 8)
        WideKeyRowsAvx2(tables, frame, firstRow, rows);
    else
        WideKeyRowsByBacking<Sse2KeyLanes>(tables, frame, firstRow, rows);
}

}  // namespace composite
}  // namespace keying
