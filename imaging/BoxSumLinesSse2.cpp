/*
 * Supplies the four-pixel vector operations on which the shared column and strip loops are
 * instantiated for SSE2. Rows reach the strip through TurnIn and leave it through TurnOut, which
 * are inverse transposes. In between, Step adds weighted differences of entering and leaving
 * pixels to 32-bit channel totals, and Pack scales those totals back to bytes. Weight and
 * MakeScale prepare the operands for these two, and the Wide flag has to agree between MakeScale
 * and Pack. BoxSumPass comes here whenever the AVX2 build does not apply.
 */
#include "imaging/BoxSumKernels.h"

#include <emmintrin.h>

namespace {

#define SSE2_INLINE static inline __attribute__((always_inline))

// Turns four rows of four 32-bit pixels into columns in place. Interleaving a with b and c with d
// gives a0 b0 a1 b1 and c0 d0 c1 d1, whose low halves join to a0 b0 c0 d0. Applying it twice
// restores the input.
SSE2_INLINE void Transpose(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
    const __m128i ab0 = _mm_unpacklo_epi32(a, b), cd0 = _mm_unpacklo_epi32(c, d);
    const __m128i ab1 = _mm_unpackhi_epi32(a, b), cd1 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab0, cd0);
    b = _mm_unpackhi_epi64(ab0, cd0);
    c = _mm_unpacklo_epi64(ab1, cd1);
    d = _mm_unpackhi_epi64(ab1, cd1);
}

// Four pixels of SSE2: one pixel's four channel totals per vector.
struct Sse2Lanes {
    using V = __m128i;
    // Half of kBoxSumStrip, so a strip position takes two vectors here.
    static constexpr int32_t kPixels = 4;

    struct Scale {
        __m128i multiplier, addend, shift;
    };

    template <bool Wide>
    SSE2_INLINE Scale MakeScale(const OutputScale& o)
    {
        Scale s;
        s.multiplier = _mm_set1_epi32(int32_t(o.multiplier));
        // A wide addend sits zero-extended in each 64-bit lane to match the 64-bit products; a
        // narrow one is repeated in all four 32-bit lanes.
        s.addend = Wide ? _mm_set_epi32(0, int32_t(o.addend), 0, int32_t(o.addend)) : _mm_set1_epi32(int32_t(o.addend));
        s.shift = _mm_cvtsi32_si128(int32_t(o.shift));
        return s;
    }

    SSE2_INLINE V Zero() { return _mm_setzero_si128(); }
    SSE2_INLINE V Load(const V* p) { return _mm_loadu_si128(p); }
    SSE2_INLINE V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    SSE2_INLINE void Store(V* p, V v) { _mm_storeu_si128(p, v); }
    SSE2_INLINE void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

    // The weight and its negation as the two 16-bit halves of every 32-bit lane: multiplied with
    // an entering and a leaving channel interleaved as 16-bit pairs and summed, they give w x
    // (entering - leaving).
    SSE2_INLINE V Weight(int32_t w)
    {
        // For w = 5 each lane is 0xFFFB0005. Acceptable limits weights to +-32767 so that the
        // negation also fits 16 bits.
        return _mm_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(w))) | uint32_t(uint16_t(int16_t(-w))) << 16));
    }

    // No byte multiplies before SSSE3.
    static constexpr bool kByteSteps = false;
    // A placeholder that keeps the interface alike. This type has no ByteStep, Add16 or Widen, so
    // shared code has to keep their use behind kByteSteps at compile time.
    SSE2_INLINE V ByteWeight(int32_t) { return _mm_setzero_si128(); }

    SSE2_INLINE void Step(V& t0, V& t1, V& t2, V& t3, V e, V l, V w)
    {
        // Zero serves as the upper byte when the interleaved (e, l) pairs are widened to 16 bits,
        // which keeps bytes above 127 positive. With e = 10, l = 4 and w = 5 the multiply-add
        // gives 50 - 20 = 30 for that channel.
        const __m128i zero = _mm_setzero_si128();
        const __m128i lo = _mm_unpacklo_epi8(e, l), hi = _mm_unpackhi_epi8(e, l);
        t0 = _mm_add_epi32(t0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w));
        t1 = _mm_add_epi32(t1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w));
        t2 = _mm_add_epi32(t2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w));
        t3 = _mm_add_epi32(t3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w));
    }

    // One pixel's totals back to byte values in its lanes. The narrow product has nothing above
    // 32 bits, so the odd lanes' products can be laid over the even ones' high halves.
    template <bool Wide>
    SSE2_INLINE V Channels(V t, const Scale& s)
    {
        if (Wide) {
            // Only lanes 0 and 2 are multiplied, each into 64 bits; lanes 1 and 3 are moved down
            // for the next product. The shift comes before the merge because a wide product can
            // exceed 32 bits while its quotient does not.
            const __m128i even = _mm_srl_epi64(_mm_add_epi64(_mm_mul_epu32(t, s.multiplier), s.addend), s.shift);
            const __m128i odd = _mm_srl_epi64(
                _mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(t, 32), s.multiplier), s.addend), s.shift);
            return _mm_or_si128(even, _mm_slli_epi64(odd, 32));
        }
        // SSE2 has no multiply that keeps the low 32 bits of all four lanes, so two widening ones
        // stand in for it.
        const __m128i even = _mm_mul_epu32(t, s.multiplier);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(t, 32), s.multiplier);
        // Here addend and shift can follow the merge, as every sum stays within its own 32 bits.
        // With multiplier 1, addend 0 and shift 3, a total of 2040 becomes 255.
        return _mm_srl_epi32(_mm_add_epi32(_mm_or_si128(even, _mm_slli_epi64(odd, 32)), s.addend), s.shift);
    }

    template <bool Wide>
    SSE2_INLINE V Pack(V t0, V t1, V t2, V t3, const Scale& s)
    {
        // Narrows 32 bits to 16 and then to 8 with saturation, keeping t0 .. t3 as pixels 0 .. 3.
        // A quotient of 300 would come out as 255, not wrap to 44.
        return _mm_packus_epi16(_mm_packs_epi32(Channels<Wide>(t0, s), Channels<Wide>(t1, s)),
                                _mm_packs_epi32(Channels<Wide>(t2, s), Channels<Wide>(t3, s)));
    }

    // Pixels from .. from + count - 1 of eight rows into count strip positions.
    static void TurnIn(const uint32_t* const* rows, int32_t from, int32_t count, uint8_t* stripBytes)
    {
        uint32_t* strip = reinterpret_cast<uint32_t*>(stripBytes);
        int32_t x = 0;
        for (; x + 4 <= count; x += 4) {
            for (int half = 0; half < 2; ++half) {
                // Rows 0 .. 3 fill pixels 0 .. 3 of each strip position and rows 4 .. 7 fill
                // pixels 4 .. 7, so both halves share the same four positions.
                const uint32_t* const* r = rows + 4 * half;
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[0] + from + x));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[1] + from + x));
                __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[2] + from + x));
                __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r[3] + from + x));
                Transpose(a, b, c, d);
                uint32_t* at = strip + x * kBoxSumStrip + 4 * half;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at), a);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + kBoxSumStrip), b);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 2 * kBoxSumStrip), c);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 3 * kBoxSumStrip), d);
            }
        }
        // Up to three columns remain, where a four-pixel load would read beyond the requested
        // range.
        for (; x < count; ++x)
            for (int32_t q = 0; q < kBoxSumStrip; ++q)
                strip[x * kBoxSumStrip + q] = rows[q][from + x];
    }

    // count strip positions into pixels from .. from + count - 1 of the first `height` rows.
    static void TurnOut(const uint8_t* stripBytes, int32_t from, int32_t count, uint32_t* const* rows, int32_t height)
    {
        const uint32_t* strip = reinterpret_cast<const uint32_t*>(stripBytes);
        int32_t x = 0;
        for (; x + 4 <= count; x += 4) {
            // The second half is skipped when there are four rows or fewer, so the row pointers
            // past height stay unread.
            for (int half = 0; half < 2 && 4 * half < height; ++half) {
                const uint32_t* at = strip + x * kBoxSumStrip + 4 * half;
                __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
                __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + kBoxSumStrip));
                __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 2 * kBoxSumStrip));
                __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 3 * kBoxSumStrip));
                Transpose(a, b, c, d);
                const __m128i v[4] = {a, b, c, d};
                // Transposed vector q belongs to row 4 * half + q. With a height of 6 the second
                // half writes rows 4 and 5 and stops.
                for (int q = 0; q < 4 && 4 * half + q < height; ++q)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[4 * half + q] + from + x), v[q]);
            }
        }
        // Single-pixel writes keep the pixels from from + count on untouched.
        for (; x < count; ++x)
            for (int32_t q = 0; q < height; ++q)
                rows[q][from + x] = strip[x * kBoxSumStrip + q];
    }
};

}  // namespace

void RunBoxSumLinesSse2(const BoxSumLines& job)
{
    box_sum_kernels::RunColumns<Sse2Lanes>(job);
}

void RunBoxSumStripsSse2(const BoxSumStrips& job)
{
    box_sum_kernels::RunStrips<Sse2Lanes>(job);
}
