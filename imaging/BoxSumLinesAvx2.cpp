// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before BlurLanesInUse has
// found AVX2 on the processor.
#include "imaging/BoxSumKernels.h"

#include <immintrin.h>

namespace {

// One macro serves free functions and class members: `static` gives the first internal linkage and
// lets the second be called without an object. The attribute asks for inlining whatever the
// compiler's own cost estimate says.
#define AVX2_INLINE static inline __attribute__((always_inline))

// Four vectors of four 32-bit lanes per 128-bit half, each half transposed on its own.
AVX2_INLINE void TransposeHalves(__m256i& a, __m256i& b, __m256i& c, __m256i& d)
{
    // The unpacks work inside each 128-bit half, so nothing crosses from one half to the other.
    // With a = a0 a1 a2 a3 in a half, ab0 is a0 b0 a1 b1 and cd0 is c0 d0 c1 d1; joining their low
    // 64 bits gives a0 b0 c0 d0, the first column.
    const __m256i ab0 = _mm256_unpacklo_epi32(a, b), cd0 = _mm256_unpacklo_epi32(c, d);
    const __m256i ab1 = _mm256_unpackhi_epi32(a, b), cd1 = _mm256_unpackhi_epi32(c, d);
    a = _mm256_unpacklo_epi64(ab0, cd0);
    b = _mm256_unpackhi_epi64(ab0, cd0);
    c = _mm256_unpacklo_epi64(ab1, cd1);
    d = _mm256_unpackhi_epi64(ab1, cd1);
}

// Four pixels from each of two rows, `low` in the lower half and `high` in the upper. Both loads
// are unaligned, but 16 bytes must be readable at each pointer.
AVX2_INLINE __m256i Halves(const uint32_t* low, const uint32_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The inverse of Halves: 16 bytes are written at each pointer, so both rows need room for four
// whole pixels.
AVX2_INLINE void StoreHalves(uint32_t* low, uint32_t* high, __m256i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low), _mm256_castsi256_si128(v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high), _mm256_extracti128_si256(v, 1));
}

// Eight pixels of AVX2: totals vector p holds pixels p and p + 4, one in each 128-bit half.
struct Avx2Lanes {
    using V = __m256i;
    // Equal to kBoxSumStrip, so one vector of bytes holds a whole strip position.
    static constexpr int32_t kPixels = 8;

    // The shift is a 128-bit register because the shift instructions take one count for all lanes
    // from its low 64 bits.
    struct Scale {
        __m256i multiplier, addend;
        __m128i shift;
    };

    // Wide must be the same here as in Channels and Pack: it decides whether the addend fills
    // 64-bit lanes, zero-extended, or 32-bit ones.
    template <bool Wide>
    AVX2_INLINE Scale MakeScale(const OutputScale& o)
    {
        Scale s;
        s.multiplier = _mm256_set1_epi32(int32_t(o.multiplier));
        s.addend = Wide ? _mm256_set1_epi64x(int64_t(o.addend)) : _mm256_set1_epi32(int32_t(o.addend));
        s.shift = _mm_cvtsi32_si128(int32_t(o.shift));
        return s;
    }

    AVX2_INLINE V Zero() { return _mm256_setzero_si256(); }
    AVX2_INLINE V Load(const V* p) { return _mm256_loadu_si256(p); }
    AVX2_INLINE V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    AVX2_INLINE void Store(V* p, V v) { _mm256_storeu_si256(p, v); }
    AVX2_INLINE void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

    // The low 16 bits hold w and the high 16 bits hold -w: w = 3 gives 0xFFFD0003. Both must fit a
    // signed 16-bit value, so w stays within +-32767; -32768 has no negation there.
    AVX2_INLINE V Weight(int32_t w)
    {
        return _mm256_set1_epi32(int32_t(uint32_t(uint16_t(int16_t(w))) | uint32_t(uint16_t(int16_t(-w))) << 16));
    }

    // Announces ByteStep, Add16 and Widen, which Sse2Lanes does not have.
    static constexpr bool kByteSteps = true;

    // The weight and its negation as the two bytes of every 16-bit lane.
    AVX2_INLINE V ByteWeight(int32_t w)
    {
        // For w = 3 the lane is 0xFD03. The weight must lie within +-127, since both it and its
        // negation have to fit a signed byte.
        return _mm256_set1_epi16(int16_t(uint16_t(uint8_t(int8_t(w))) | uint16_t(uint8_t(int8_t(-w))) << 8));
    }

    // w x (entering - leaving) of every channel in 16 bits: pixels 0, 1 (and 4, 5) in low, 2, 3
    // (and 6, 7) in high.
    AVX2_INLINE void ByteStep(V& low, V& high, V e, V l, V w)
    {
        // The multiply takes its first operand as unsigned bytes and its second as signed ones, so
        // pixels and weights cannot trade places. With e = 200, l = 50 and w = 3 a lane becomes
        // 600 - 150 = 450. The extreme, 127 x 255 = 32385, stays below the point where the
        // instruction saturates.
        low = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(e, l), w);
        high = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(e, l), w);
    }

    // The addition wraps, so changes may be gathered only while their sum fits 16 bits. Weights
    // whose magnitudes add up to at most 128 keep to that: 128 x 255 = 32640.
    AVX2_INLINE V Add16(V a, V b) { return _mm256_add_epi16(a, b); }

    // The 16-bit changes added to the totals, sign-extended.
    AVX2_INLINE void Widen(V& t0, V& t1, V& t2, V& t3, V low, V high)
    {
        // The arithmetic shift yields 0xFFFF for a negative change and 0 otherwise. Interleaved
        // above the value it completes a 32-bit integer: -5 is 0xFFFB and becomes 0xFFFFFFFB. The
        // pixels land in t0 .. t3 in the same layout that Step uses.
        const __m256i lowSign = _mm256_srai_epi16(low, 15), highSign = _mm256_srai_epi16(high, 15);
        t0 = _mm256_add_epi32(t0, _mm256_unpacklo_epi16(low, lowSign));
        t1 = _mm256_add_epi32(t1, _mm256_unpackhi_epi16(low, lowSign));
        t2 = _mm256_add_epi32(t2, _mm256_unpacklo_epi16(high, highSign));
        t3 = _mm256_add_epi32(t3, _mm256_unpackhi_epi16(high, highSign));
    }

    // Adds w x (entering - leaving) to every channel total in 32 bits, which takes weights too
    // large for ByteStep. Bytes are paired as (e, l), widened with zeros and multiplied by the
    // pair (w, -w): e = 200, l = 50, w = -300 gives -60000 + 15000 = -45000.
    AVX2_INLINE void Step(V& t0, V& t1, V& t2, V& t3, V e, V l, V w)
    {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i lo = _mm256_unpacklo_epi8(e, l), hi = _mm256_unpackhi_epi8(e, l);
        t0 = _mm256_add_epi32(t0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), w));
        t1 = _mm256_add_epi32(t1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), w));
        t2 = _mm256_add_epi32(t2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), w));
        t3 = _mm256_add_epi32(t3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), w));
    }

    template <bool Wide>
    AVX2_INLINE V Channels(V t, const Scale& s)
    {
        if (Wide) {
            // The 32-bit multiply reads the even lanes alone, so the odd totals are shifted down
            // for a second one and their results shifted back up. Totals are taken as unsigned
            // here. The quotients must fit 32 bits, or the merge would mix neighbouring channels.
            const __m256i even =
                _mm256_srl_epi64(_mm256_add_epi64(_mm256_mul_epu32(t, s.multiplier), s.addend), s.shift);
            const __m256i odd = _mm256_srl_epi64(
                _mm256_add_epi64(_mm256_mul_epu32(_mm256_srli_epi64(t, 32), s.multiplier), s.addend), s.shift);
            return _mm256_or_si256(even, _mm256_slli_epi64(odd, 32));
        }
        // The low 32 bits of the product are enough because a narrow scale keeps product plus
        // addend below 2^32. The shift is logical, as bit 31 may be set in a valid sum.
        return _mm256_srl_epi32(_mm256_add_epi32(_mm256_mullo_epi32(t, s.multiplier), s.addend), s.shift);
    }

    // The halves pack back to pixels 0 .. 3 and 4 .. 7 in order.
    template <bool Wide>
    AVX2_INLINE V Pack(V t0, V t1, V t2, V t3, const Scale& s)
    {
        // Both packs work per half: the inner ones give pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, and
        // the outer one joins them as 0 .. 3 | 4 .. 7, so no permute is needed. Quotients from 256
        // to 2^31 - 1 saturate to 255.
        return _mm256_packus_epi16(_mm256_packs_epi32(Channels<Wide>(t0, s), Channels<Wide>(t1, s)),
                                   _mm256_packs_epi32(Channels<Wide>(t2, s), Channels<Wide>(t3, s)));
    }

    // Four columns at a time: rows q and q + 4 share a vector, so one transpose per half turns
    // them into four strip positions.
    static void TurnIn(const uint32_t* const* rows, int32_t from, int32_t count, uint8_t* stripBytes)
    {
        uint32_t* strip = reinterpret_cast<uint32_t*>(stripBytes);
        int32_t x = 0;
        // Vectors are used only while four whole pixels remain, so no load reaches past from +
        // count. All eight row pointers must be readable.
        for (; x + 4 <= count; x += 4) {
            const int32_t c = from + x;
            __m256i a = Halves(rows[0] + c, rows[4] + c), b = Halves(rows[1] + c, rows[5] + c);
            __m256i d = Halves(rows[2] + c, rows[6] + c), e = Halves(rows[3] + c, rows[7] + c);
            TransposeHalves(a, b, d, e);
            // Position x starts x * 8 pixels into the strip, row q being its pixel q: column 5 of
            // row 6 lands at pixel 46.
            uint32_t* at = strip + x * kBoxSumStrip;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + kBoxSumStrip), b);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 2 * kBoxSumStrip), d);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 3 * kBoxSumStrip), e);
        }
        for (; x < count; ++x)
            for (int32_t q = 0; q < kBoxSumStrip; ++q)
                strip[x * kBoxSumStrip + q] = rows[q][from + x];
    }

    static void TurnOut(const uint8_t* stripBytes, int32_t from, int32_t count, uint32_t* const* rows, int32_t height)
    {
        const uint32_t* strip = reinterpret_cast<const uint32_t*>(stripBytes);
        int32_t x = 0;
        for (; x + 4 <= count; x += 4) {
            const uint32_t* at = strip + x * kBoxSumStrip;
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
            __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + kBoxSumStrip));
            __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2 * kBoxSumStrip));
            __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3 * kBoxSumStrip));
            // A transpose undoes itself, so the step used by TurnIn also restores the rows.
            TransposeHalves(a, b, d, e);
            const int32_t c = from + x;
            if (height == kBoxSumStrip) {
                StoreHalves(rows[0] + c, rows[4] + c, a);
                StoreHalves(rows[1] + c, rows[5] + c, b);
                StoreHalves(rows[2] + c, rows[6] + c, d);
                StoreHalves(rows[3] + c, rows[7] + c, e);
                continue;
            }
            // The last strip may have fewer than eight rows. Each store is checked against height,
            // so no pointer from rows[height] on is read: for a height of 6, a and b write both
            // halves while d and e write just the lower one.
            const __m256i v[4] = {a, b, d, e};
            for (int q = 0; q < 4; ++q) {
                if (q < height)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[q] + c), _mm256_castsi256_si128(v[q]));
                if (q + 4 < height)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[q + 4] + c), _mm256_extracti128_si256(v[q], 1));
            }
        }
        // The last one to three columns go pixel by pixel, since a vector store would overwrite
        // pixels beyond the requested range.
        for (; x < count; ++x)
            for (int32_t q = 0; q < height; ++q)
                rows[q][from + x] = strip[x * kBoxSumStrip + q];
    }
};

}  // namespace

// BoxSumsAlongColumns sends runs of four to seven columns to the SSE2 build even where AVX2 is in
// use, which keeps the eight-pixel minimum.
void RunBoxSumLinesAvx2(const BoxSumLines& job)
{
    box_sum_kernels::RunColumns<Avx2Lanes>(job);
}

// Rows have no such minimum: a strip position is eight pixels wide however short the rows are.
void RunBoxSumStripsAvx2(const BoxSumStrips& job)
{
    box_sum_kernels::RunStrips<Avx2Lanes>(job);
}
