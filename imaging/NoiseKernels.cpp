/*
 * Changes one row of 32-bit pixels at a time: noise added to the colour channels, noise added to
 * alpha, or the colour replaced by an ink. The entry points at the end pick a template variant,
 * which handles four pixels at a time with SSE2 and hands the index of the first untouched pixel
 * to a one-pixel loop. Both paths must give identical bytes, because the row width and the size of
 * the amounts decide which one a pixel takes. Pixels are loaded before they are stored, so dst may
 * be the same row as src. No state is kept between calls.
 */
#include "imaging/NoiseKernels.h"

#include <emmintrin.h>

namespace {

inline int32_t Chan(uint32_t p, int shift) { return int32_t((p >> shift) & 255u); }

// The noise is a 2.14 fixed-point product: v = 16384 moves alpha by the full amount. With alpha
// 200, v = 16384, amount 50 and offset 0, action 0 gives 150 and the others 250. Actions 1 and 2
// are treated alike here, so a change in both directions has to come from the sign of v.
inline uint32_t AddAlpha(uint32_t p, int32_t v, int32_t amount, int32_t offset, uint8_t action)
{
    const int32_t n = action == 0 ? -v : v;
    // The shift rounds down, not towards zero: a product of -1 becomes -1. ScaledNoise rounds the
    // same way.
    const int32_t a = Chan(p, 24) + ((n * amount) >> 14) + offset;
    return (p & 0x00FFFFFFu) | uint32_t(a < 0 ? 0 : (a > 255 ? 255 : a)) << 24;
}

// Alpha stays that of the pixel; the alpha byte of the ink is ignored.
inline uint32_t Ink(uint32_t p, uint32_t ink) { return (p & 0xFF000000u) | (ink & 0x00FFFFFFu); }

// mask ? chosen : other without a branch: the masks are random, so a branch would be mispredicted
// on every other pixel.
inline uint32_t Pick(uint8_t mask, uint32_t chosen, uint32_t other)
{
    // Any nonzero mask byte counts as chosen: 1 gives 0 - 1 = 0xFFFFFFFF, 0 gives 0.
    const uint32_t m = 0u - uint32_t(mask != 0);
    return (chosen & m) | (other & ~m);
}

// With Clip 260 becomes 255 and -3 becomes 0; without it they wrap to 4 and 253. Either way the
// result fits in a byte, so AddColourOf can shift it into place without touching the neighbouring
// channel.
template <bool Clip>
inline uint32_t Limited(int32_t v)
{
    if (!Clip)
        return uint32_t(v) & 255u;
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

template <bool Clip>
inline uint32_t AddColourOf(uint32_t p, int32_t dr, int32_t dg, int32_t db)
{
    return (p & 0xFF000000u) | (Limited<Clip>(Chan(p, 16) + dr) << 16) | (Limited<Clip>(Chan(p, 8) + dg) << 8) |
           Limited<Clip>(Chan(p, 0) + db);
}

// Four noise numbers as int16 (they lie in -32768 .. 32767).
inline __m128i Values16(const int32_t* v)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
    // The four numbers land in the low half and again in the high half; callers use only the low
    // four results.
    return _mm_packs_epi32(x, x);
}

// (a x v) >> 14 per 16-bit lane, exact while the product fits in 30 bits (the result then fits
// in 16).
inline __m128i ScaledNoise(__m128i a, __m128i v)
{
    // Joins bits 14 to 29 of the 32-bit product from its two halves. For 100 x 1000 = 100000 the
    // high half is 1 and the low half 34464, giving 4 | 2 = 6, which is 100000 >> 14. The low half
    // needs the logical shift, or its top bit would smear over the high part.
    return _mm_or_si128(_mm_slli_epi16(_mm_mulhi_epi16(a, v), 2), _mm_srli_epi16(_mm_mullo_epi16(a, v), 14));
}

// Four pixels at a time: each pixel widened to 16-bit B, G, R, A lanes, its three noises added
// (alpha gets 0), then narrowed to bytes.
template <bool Clip, bool Masked, bool Linked>
int32_t ColourRowWide(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
                      const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, const uint8_t* mask)
{
    const __m128i zero = _mm_setzero_si128(), low = _mm_set1_epi16(255);
    // Lane order follows the bytes in memory: B, G, R, A. The 0 for alpha keeps that channel
    // unchanged.
    const __m128i amounts = _mm_setr_epi16(int16_t(ab), int16_t(ag), int16_t(ar), 0, int16_t(ab), int16_t(ag),
                                           int16_t(ar), 0);
    int32_t i = 0;
    for (; i + 4 <= width; i += 4) {
        __m128i lanesLo, lanesHi;  // noise numbers of pixels i, i + 1 and i + 2, i + 3 by channel
        if (Linked) {
            const __m128i v = Values16(vr + i);
            // Interleaving gives v0 v0 v1 v1 .. and v0 0 v1 0 .., which join to v0 v0 v0 0 v1 v1
            // v1 0: one number for three channels, nothing for alpha.
            const __m128i pairs = _mm_unpacklo_epi16(v, v), alone = _mm_unpacklo_epi16(v, zero);
            lanesLo = _mm_unpacklo_epi32(pairs, alone);
            lanesHi = _mm_unpackhi_epi32(pairs, alone);
        } else {
            const __m128i bg = _mm_unpacklo_epi16(Values16(vb + i), Values16(vg + i));
            const __m128i r = _mm_unpacklo_epi16(Values16(vr + i), zero);
            lanesLo = _mm_unpacklo_epi32(bg, r);
            lanesHi = _mm_unpackhi_epi32(bg, r);
        }
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        // Clipping saturates (a sum beyond 16 bits is beyond 0 .. 255 too); wrapping keeps the
        // low byte, which the 16-bit sum has right.
        const __m128i pl = _mm_unpacklo_epi8(p, zero), ph = _mm_unpackhi_epi8(p, zero);
        const __m128i nl = ScaledNoise(amounts, lanesLo), nh = ScaledNoise(amounts, lanesHi);
        __m128i lo, hi;
        if (Clip) {
            lo = _mm_adds_epi16(pl, nl);
            hi = _mm_adds_epi16(ph, nh);
        } else {
            // Cutting to the low byte first leaves the saturating pack below nothing to clip;
            // without it wrapped results would turn into 0 or 255.
            lo = _mm_and_si128(_mm_add_epi16(pl, nl), low);
            hi = _mm_and_si128(_mm_add_epi16(ph, nh), low);
        }
        __m128i out = _mm_packus_epi16(lo, hi);
        if (Masked) {
            int32_t m4;
            __builtin_memcpy(&m4, mask + i, 4);
            // Spreads the four mask bytes to one 32-bit lane per pixel. Mask bytes 0, 1, 0, 5 make
            // keep all ones, 0, all ones, 0, so pixels 0 and 2 retain the source.
            const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero), zero);
            const __m128i keep = _mm_cmpeq_epi32(m, zero);
            out = _mm_or_si128(_mm_and_si128(keep, p), _mm_andnot_si128(keep, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
    // The number of pixels done, a multiple of 4: width 10 returns 8 and the caller finishes
    // pixels 8 and 9.
    return i;
}

// Then a x v fits in 30 bits for any 16-bit v.
inline bool FitsWide(int32_t a)
{
    // The limit is 16383 because -16384 x -32768 >> 14 is 32768, one too many for a 16-bit lane.
    // Being symmetric, it also holds after AlphaRowWide negates the amount.
    return a >= -16383 && a <= 16383;
}

// The four colour loops, with and without clipping and a mask; vg and vb may be vr (linked).
template <bool Clip, bool Masked>
void ColourRow(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
               const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, const uint8_t* mask)
{
    int32_t i = 0;
    // One amount out of range sends the whole row through the loop below, with i still 0.
    if (FitsWide(ar) && FitsWide(ag) && FitsWide(ab)) {
        // Compares the pointers, not the numbers: a shared row needs one load per four pixels
        // instead of three.
        if (vg == vr && vb == vr)
            i = ColourRowWide<Clip, Masked, true>(src, dst, width, vr, vg, vb, ar, ag, ab, mask);
        else
            i = ColourRowWide<Clip, Masked, false>(src, dst, width, vr, vg, vb, ar, ag, ab, mask);
    }
    for (; i < width; ++i) {
        const uint32_t p = src[i];
        const uint32_t noisy = AddColourOf<Clip>(p, (ar * vr[i]) >> 14, (ag * vg[i]) >> 14, (ab * vb[i]) >> 14);
        dst[i] = Masked ? Pick(mask[i], noisy, p) : noisy;
    }
}

// Turns the runtime clip flag into a template argument, so it is tested once per row and not per
// pixel.
template <bool Masked>
void ColourRowBy(bool clip, const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
                 const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, const uint8_t* mask)
{
    if (clip)
        ColourRow<true, Masked>(src, dst, width, vr, vg, vb, ar, ag, ab, mask);
    else
        ColourRow<false, Masked>(src, dst, width, vr, vg, vb, ar, ag, ab, mask);
}

// Four alphas at a time in 16-bit lanes: alpha + ((+/-v x amount) >> 14) + offset, the sums
// saturating in 16 bits and then narrowed to 0 .. 255. With |offset| <= 1024 a sum that saturates
// lies far outside 0 .. 255 either way, so the result is the exact one.
template <bool Masked>
int32_t AlphaRowWide(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t amount,
                     int32_t offset, uint8_t action, const uint8_t* mask)
{
    // Returning 0 leaves the whole row to the caller's AddAlpha loop, which has no such limits.
    if (!FitsWide(amount) || offset < -1024 || offset > 1024)
        return 0;
    const __m128i zero = _mm_setzero_si128(), colours = _mm_set1_epi32(0x00FFFFFF);
    // The amount is negated rather than v, since -32768 has no 16-bit negative; the product is the
    // same.
    const __m128i a = _mm_set1_epi16(int16_t(action == 0 ? -amount : amount)), o = _mm_set1_epi16(int16_t(offset));
    int32_t i = 0;
    for (; i + 4 <= width; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i alpha = _mm_packs_epi32(_mm_srli_epi32(p, 24), zero);
        // For example 255 + 32766 saturates at 32767, and an offset of -1024 still leaves 31743,
        // which narrows to 255 like the exact sum 31997.
        const __m128i sum = _mm_adds_epi16(_mm_adds_epi16(alpha, ScaledNoise(a, Values16(v + i))), o);
        // Only the low four lanes hold pixels; the upper ones, from the repeated noise numbers,
        // are dropped when the bytes are widened to 32 bits for the shift into the alpha position.
        const __m128i bytes = _mm_unpacklo_epi8(_mm_packus_epi16(sum, zero), zero);
        __m128i out = _mm_or_si128(_mm_and_si128(p, colours), _mm_slli_epi32(_mm_unpacklo_epi16(bytes, zero), 24));
        if (Masked) {
            int32_t m4;
            __builtin_memcpy(&m4, mask + i, 4);
            const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero), zero);
            const __m128i keep = _mm_cmpeq_epi32(m, zero);
            out = _mm_or_si128(_mm_and_si128(keep, p), _mm_andnot_si128(keep, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
    return i;
}

} // namespace

void AddColorNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
                   const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, bool clip)
{
    // The null mask is not read, as the unmasked variants leave out every access to it.
    ColourRowBy<false>(clip, src, dst, width, vr, vg, vb, ar, ag, ab, nullptr);
}

void AddColorNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
                         const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, bool clip, const uint8_t* mask)
{
    ColourRowBy<true>(clip, src, dst, width, vr, vg, vb, ar, ag, ab, mask);
}

void AddLinkedNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t ar, int32_t ag,
                    int32_t ab, bool clip)
{
    // Passing the same pointer three times is what makes ColourRow take its linked path.
    ColourRowBy<false>(clip, src, dst, width, v, v, v, ar, ag, ab, nullptr);
}

void AddLinkedNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t ar,
                          int32_t ag, int32_t ab, bool clip, const uint8_t* mask)
{
    ColourRowBy<true>(clip, src, dst, width, v, v, v, ar, ag, ab, mask);
}


void AddAlphaNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t amount,
                   int32_t offset, uint8_t action)
{
    // The wide part runs once, as the loop's start value: with width 7 it does pixels 0 to 3 and
    // the loop 4 to 6.
    for (int32_t i = AlphaRowWide<false>(src, dst, width, v, amount, offset, action, nullptr); i < width; ++i)
        dst[i] = AddAlpha(src[i], v[i], amount, offset, action);
}

void AddAlphaNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t amount,
                         int32_t offset, uint8_t action, const uint8_t* mask)
{
    // Noise is computed for unchosen pixels too and then discarded, so v must hold a number for
    // each pixel of the row, not just for the chosen ones.
    for (int32_t i = AlphaRowWide<true>(src, dst, width, v, amount, offset, action, mask); i < width; ++i)
        dst[i] = Pick(mask[i], AddAlpha(src[i], v[i], amount, offset, action), src[i]);
}

void FillInkRow(const uint32_t* src, uint32_t* dst, int32_t width, uint32_t ink)
{
    // Pixel 0x80123456 with ink 0xFF0000FF becomes 0x800000FF.
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u)), colour = _mm_set1_epi32(int32_t(ink & 0x00FFFFFFu));
    int32_t i = 0;
    for (; i + 4 <= width; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_and_si128(p, alpha), colour));
    }
    for (; i < width; ++i)
        dst[i] = Ink(src[i], ink);
}

void FillInkRowMasked(const uint32_t* src, uint32_t* dst, int32_t width, uint32_t ink, const uint8_t* mask)
{
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i colour = _mm_set1_epi32(int32_t(ink & 0x00FFFFFFu));
    int32_t i = 0;
    for (; i + 4 <= width; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        int32_t m4;
        __builtin_memcpy(&m4, mask + i, 4);
        const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero), zero);
        // Unchosen pixels keep all of the source; chosen ones only its alpha.
        const __m128i kept = _mm_or_si128(_mm_cmpeq_epi32(m, zero), alpha);
        // Zero for unchosen pixels, so the OR below leaves their source bits as they are.
        const __m128i painted = _mm_andnot_si128(_mm_cmpeq_epi32(m, zero), colour);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_and_si128(p, kept), painted));
    }
    for (; i < width; ++i)
        dst[i] = Pick(mask[i], Ink(src[i], ink), src[i]);
}
