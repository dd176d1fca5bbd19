// Four 32-bit pixels (B, G, R, A bytes) in one SSE2 register, and the steps the row kernels
// share on them. SSE2 is the floor of every build, so nothing here needs a run-time check.
#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

// The steps below are small and run per group of pixels: a call through the stack for each
// would cost more than the step (and 32-bit code must realign the stack for every vector
// argument), so they are always inlined into the row loops.
#define PIXELS_INLINE inline __attribute__((always_inline))
// For the per-group lambdas of the row loops.
#define PIXELS_INLINE_LAMBDA __attribute__((always_inline))

namespace pixel_vectors {

using Pixels4 = __m128i;

// Calls body(i, n) over a row in groups of four pixels, the last group holding what is left
// (n of 1 to 3); Load and Store with that n touch only the group's own pixels.
template <class Body>
PIXELS_INLINE void ForEachGroup(int32_t count, Body&& body)
{
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        body(i, 4);
    if (i < count)
        body(i, count - i);
}

// n pixels (1..4) from p; the lanes past n read as 0.
PIXELS_INLINE Pixels4 Load(const uint32_t* p, int32_t n)
{
    if (n == 4)
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    uint32_t lanes[4] = {0, 0, 0, 0};
    std::memcpy(lanes, p, size_t(n) * 4);
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
}

PIXELS_INLINE Pixels4 Load(const int32_t* p, int32_t n) { return Load(reinterpret_cast<const uint32_t*>(p), n); }

PIXELS_INLINE void Store(uint32_t* p, Pixels4 v, int32_t n)
{
    if (n == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        return;
    }
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
    std::memcpy(p, lanes, size_t(n) * 4);
}

PIXELS_INLINE void Store(int32_t* p, Pixels4 v, int32_t n) { Store(reinterpret_cast<uint32_t*>(p), v, n); }

// All ones in the lanes whose mask byte is not 0.
PIXELS_INLINE __m128i LoadMask(const uint8_t* mask, int32_t n)
{
    uint32_t bytes = 0;
    std::memcpy(&bytes, mask, size_t(n));
    const __m128i zero = _mm_setzero_si128();
    __m128i wide = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(bytes)), zero);
    wide = _mm_unpacklo_epi16(wide, zero);
    return _mm_xor_si128(_mm_cmpeq_epi32(wide, zero), _mm_set1_epi32(-1));
}

// a where the mask is set, else b.
PIXELS_INLINE __m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

PIXELS_INLINE __m128 Select(__m128 mask, __m128 a, __m128 b)
{
    return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
}

// R, G, B of colour with the alpha of alphaFrom.
PIXELS_INLINE Pixels4 WithAlphaOf(Pixels4 colour, Pixels4 alphaFrom)
{
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(alpha, colour), _mm_and_si128(alpha, alphaFrom));
}

// The 16-bit channels of pixels 0 and 1 (Low) or 2 and 3 (High).
PIXELS_INLINE __m128i Low(Pixels4 p) { return _mm_unpacklo_epi8(p, _mm_setzero_si128()); }
PIXELS_INLINE __m128i High(Pixels4 p) { return _mm_unpackhi_epi8(p, _mm_setzero_si128()); }
PIXELS_INLINE Pixels4 Narrow(__m128i low, __m128i high) { return _mm_packus_epi16(low, high); }

// Per-pixel weights of 0..256 as the two 16-bit channel halves, doubled for Fade.
struct Weights4 {
    __m128i low, high;
};

PIXELS_INLINE Weights4 SpreadWeights(__m128i w)
{
    const __m128i doubled = _mm_add_epi32(w, w);
    const __m128i words = _mm_packs_epi32(doubled, doubled);   // w0 w1 w2 w3 w0 w1 w2 w3
    const __m128i pairs = _mm_unpacklo_epi16(words, words);    // w0 w0 w1 w1 w2 w2 w3 w3
    return Weights4{_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
}

PIXELS_INLINE Weights4 SpreadWeight(int32_t w)
{
    const __m128i all = _mm_set1_epi16(int16_t(2 * w));
    return Weights4{all, all};
}

// One half of Fade: s + ((m - s) * w) >> 8 with a flooring shift, w doubled. With
// |m - s| <= 255 and w <= 256 both factors fit 16 bits and the high half of the product is
// exactly the shifted value: (128 (m - s) * 2w) >> 16.
PIXELS_INLINE __m128i FadeHalf(__m128i m, __m128i s, __m128i doubledWeight)
{
    const __m128i e = _mm_slli_epi16(_mm_sub_epi16(m, s), 7);
    return _mm_add_epi16(s, _mm_mulhi_epi16(e, doubledWeight));
}

// R, G, B = s + (((m - s) * w) >> 8) for weights 0..256, alpha of m: the fade of a mode's result
// m towards s. Weight 256 keeps m whole.
PIXELS_INLINE Pixels4 Fade(Pixels4 m, Pixels4 s, const Weights4& w)
{
    const Pixels4 mixed = Narrow(FadeHalf(Low(m), Low(s), w.low), FadeHalf(High(m), High(s), w.high));
    return WithAlphaOf(mixed, m);
}

// True when every lane is within 0..256.
PIXELS_INLINE bool WeightsInRange(__m128i w)
{
    const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(w, _mm_set1_epi32(256)),
                                         _mm_cmplt_epi32(w, _mm_setzero_si128()));
    return _mm_movemask_epi8(outside) == 0;
}

// min(w, 256) in every lane.
PIXELS_INLINE __m128i ClampWeights(__m128i w)
{
    const __m128i full = _mm_set1_epi32(256);
    return Select(_mm_cmpgt_epi32(w, full), full, w);
}

// 77 R + 150 G + 29 B of every pixel, as 32-bit lanes (0..65280).
PIXELS_INLINE __m128i Luma(Pixels4 p)
{
    const __m128i redBlue = _mm_and_si128(p, _mm_set1_epi32(0x00FF00FF));
    const __m128i green = _mm_and_si128(_mm_srli_epi32(p, 8), _mm_set1_epi32(0xFF));
    return _mm_add_epi32(_mm_madd_epi16(redBlue, _mm_set1_epi32((77 << 16) | 29)),
                         _mm_madd_epi16(green, _mm_set1_epi32(150)));
}

// For the lanes of the scalar fall-backs.
PIXELS_INLINE void Spill(__m128i v, uint32_t out[4]) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
PIXELS_INLINE void Spill(__m128i v, int32_t out[4]) { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
PIXELS_INLINE __m128i Fill(const uint32_t in[4]) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(in)); }

// The one-pixel fade, for weights outside 0..256: R, G, B = s + (((m - s) * w) >> 8), wrapped
// to a byte, alpha of m.
PIXELS_INLINE uint32_t FadeOnePixel(uint32_t m, uint32_t s, int32_t w)
{
    uint32_t out = m & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t sc = int32_t((s >> shift) & 255);
        const int32_t mc = int32_t((m >> shift) & 255);
        out |= uint32_t((sc + (((mc - sc) * w) >> 8)) & 255) << shift;
    }
    return out;
}

// A group with a weight outside 0..256, pixel by pixel; kKeepFull as for FadeEach.
template <bool kKeepFull>
__attribute__((noinline)) Pixels4 FadeOneByOne(Pixels4 m, Pixels4 s, __m128i w)
{
    uint32_t mm[4], ss[4];
    int32_t ww[4];
    Spill(m, mm);
    Spill(s, ss);
    Spill(w, ww);
    for (int k = 0; k < 4; ++k)
        if (!(kKeepFull && ww[k] >= 256))
            mm[k] = FadeOnePixel(mm[k], ss[k], ww[k]);
    return Fill(mm);
}

// Fade with one weight per pixel. kKeepFull: a weight of 256 or more keeps m (as FadePixel);
// otherwise weights above 256 run the formula too.
template <bool kKeepFull>
PIXELS_INLINE Pixels4 FadeEach(Pixels4 m, Pixels4 s, __m128i w)
{
    if (WeightsInRange(w))
        return Fade(m, s, SpreadWeights(w));
    return FadeOneByOne<kKeepFull>(m, s, w);
}

// Fade with weights already clamped to 256 at most; negative lanes go one by one.
PIXELS_INLINE Pixels4 FadeClamped(Pixels4 m, Pixels4 s, __m128i w)
{
    if (_mm_movemask_ps(_mm_castsi128_ps(w)) == 0)
        return Fade(m, s, SpreadWeights(w));
    return FadeOneByOne<false>(m, s, w);
}

// Fade with one weight for the whole row, decided once per row.
class RowFade {
public:
    // keepFull: a weight of 256 or more keeps m (as FadePixel); otherwise only 256 does.
    RowFade(int32_t weight, bool keepFull)
        : mWeight(weight), mKeep(weight >= 256 && (keepFull || weight == 256)),
          mVector(weight >= 0 && weight < 256), mSpread(SpreadWeight(mVector ? weight : 0))
    {
    }

    // True when the fade leaves m as it is.
    bool KeepsResult() const { return mKeep; }
    // True when the weight is 0..255, the fade then running on vectors with DoubledWeight in
    // every 16-bit lane.
    bool OnVectors() const { return mVector; }
    __m128i DoubledWeight() const { return mSpread.low; }

    PIXELS_INLINE Pixels4 Apply(Pixels4 m, Pixels4 s) const
    {
        if (mKeep)
            return m;
        if (mVector)
            return Fade(m, s, mSpread);
        return FadeOneByOne<false>(m, s, _mm_set1_epi32(mWeight));
    }

private:
    int32_t mWeight;
    bool mKeep;
    bool mVector;
    Weights4 mSpread;
};

}  // namespace pixel_vectors
