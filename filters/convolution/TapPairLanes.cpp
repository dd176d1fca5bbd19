/*
 * Computes blurred pixels from weighted sums over rows of pixel pairs. InterleaveTapPairRow puts
 * two pixels side by side as 16-bit values, so that one multiply-add applies both weights of a
 * pair. SumTapPairs and SumTapPairCouples add these products into four 32-bit totals per pixel,
 * and the two store functions scale the totals back to bytes. Sums made with alpha weighting need
 * StoreAlphaWeightedPixels, which divides the colours by the alpha total. The summing and the
 * alpha-weighted store hand over to AVX2 functions when BlurLanesInUse gives 8 or more; the rest
 * is SSE2 with scalar tails.
 */
#include "filters/convolution/TapPairLanes.h"

#include "imaging/BlurLanes.h"

#include <emmintrin.h>

namespace {

inline __m128i Load(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void Store(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Colours weighed by weight x alpha / 255 (the multiply-and-shift is exact below 66,299), alpha
// by the weight itself.
inline __m128i AlphaWeightedTerms(__m128i entry, __m128i weights, __m128i alphaWeights, __m128i colourLanes)
{
    const __m128i alphas = _mm_shuffle_epi32(entry, 0xFF);
    // Only the low 16 bits of weight x alpha are kept, so the product must stay below 65536, which
    // at alpha 255 allows weights from 0 to 257. Alpha 128 with weight 200 gives 25600;
    // multiplying by 32897 and shifting right by 16 + 7 bits gives 100, the whole part of 25600 /
    // 255. Each pixel of a pair is weighed by its own alpha.
    const __m128i products = _mm_mullo_epi16(alphas, weights);
    const __m128i e = _mm_srli_epi16(_mm_mulhi_epu16(products, _mm_set1_epi16(int16_t(32897))), 7);
    return _mm_madd_epi16(entry, _mm_or_si128(_mm_and_si128(e, colourLanes), alphaWeights));
}

// The x86 build's seven registers cannot hold a base and an offset for every total: the row's
// pointer is kept whole, and each load takes its constant displacement from it.
inline __attribute__((always_inline)) void WholePointer(const int16_t*& p)
{
#if !defined(__x86_64__)
    asm("" : "+r"(p));
#else
    (void)p;
#endif
}

// kRegs pixels from x on: the couples' entries added before one multiply-add, then the pairs';
// with no couples, the plain sums. Each weight is spread and each row pointer read once for the
// kRegs pixels, whose totals stay in registers (the loops over them unroll whole).
template <int kRegs>
inline __attribute__((always_inline)) void SumCoupledPixels(const int16_t* const* couples,
                                                            const int32_t* coupleWeights, int32_t coupleCount,
                                                            const int16_t* const* rows, const int32_t* weights,
                                                            int32_t pairs, int32_t x, ChannelSums* sums)
{
    const size_t at = size_t(x) * 8;
    __m128i s[kRegs];
#pragma GCC unroll 8
    for (int j = 0; j < kRegs; ++j)
        s[j] = _mm_setzero_si128();
    // Both rows of a couple share one weight pair, so adding them first saves a multiply-add. Two
    // values of at most 255 sum to at most 510, which fits 16 bits. Pairs 10, 20 and 30, 40 under
    // weights 3, 5 give 40 x 3 + 60 x 5 = 420, the same as when weighed separately.
    for (int32_t k = 0; k < coupleCount; ++k) {
        const __m128i w = _mm_set1_epi32(coupleWeights[k]);
        const int16_t* p = couples[2 * k] + at;
        const int16_t* q = couples[2 * k + 1] + at;
        WholePointer(p);
        WholePointer(q);
#pragma GCC unroll 8
        for (int j = 0; j < kRegs; ++j)
            s[j] = _mm_add_epi32(s[j], _mm_madd_epi16(_mm_add_epi16(Load(p + 8 * j), Load(q + 8 * j)), w));
    }
    for (int32_t k = 0; k < pairs; ++k) {
        const __m128i w = _mm_set1_epi32(weights[k]);
        const int16_t* p = rows[k] + at;
        WholePointer(p);
#pragma GCC unroll 8
        for (int j = 0; j < kRegs; ++j)
            s[j] = _mm_add_epi32(s[j], _mm_madd_epi16(Load(p + 8 * j), w));
    }
#pragma GCC unroll 8
    for (int j = 0; j < kRegs; ++j)
        Store(sums + x + j, s[j]);
}

// Eight pixels a pass where sixteen registers hold the totals, four in the x86 build's eight.
void SumTapPairCouplesSse2(const int16_t* const* couples, const int32_t* coupleWeights, int32_t coupleCount,
                           const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                           ChannelSums* sums)
{
#if defined(__x86_64__)
    constexpr int kRegs = 8;
#else
    constexpr int kRegs = 4;
#endif
    // Whole groups are read and written: with kRegs at 8 and 10 pixels, sums 0 to 15 are filled,
    // so the rows and sums must reach that far.
    for (int32_t x = 0; x < pixels; x += kRegs)
        SumCoupledPixels<kRegs>(couples, coupleWeights, coupleCount, rows, weights, pairs, x, sums);
}

void SumTapPairsSse2(const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                     bool alphaWeighted, ChannelSums* sums)
{
    if (!alphaWeighted) {
        SumTapPairCouplesSse2(nullptr, nullptr, 0, rows, weights, pairs, pixels, sums);
        return;
    }
    const __m128i colourLanes = _mm_setr_epi32(-1, -1, -1, 0);
    for (int32_t x = 0; x < pixels; x += 4) {
        const size_t at = size_t(x) * 8;
        __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0, s3 = s0;
        for (int32_t k = 0; k < pairs; ++k) {
            const __m128i w = _mm_set1_epi32(weights[k]);
            const __m128i wa = _mm_andnot_si128(colourLanes, w);
            const int16_t* p = rows[k] + at;
            s0 = _mm_add_epi32(s0, AlphaWeightedTerms(Load(p), w, wa, colourLanes));
            s1 = _mm_add_epi32(s1, AlphaWeightedTerms(Load(p + 8), w, wa, colourLanes));
            s2 = _mm_add_epi32(s2, AlphaWeightedTerms(Load(p + 16), w, wa, colourLanes));
            s3 = _mm_add_epi32(s3, AlphaWeightedTerms(Load(p + 24), w, wa, colourLanes));
        }
        Store(sums + x, s0);
        Store(sums + x + 1, s1);
        Store(sums + x + 2, s2);
        Store(sums + x + 3, s3);
    }
}

// (total x scale + remainder) >> 23 of each channel, low 8 bits, for totals and scale of at
// least 0 (the unsigned multiply of the lanes).
inline __m128i PlainChannels(__m128i v, __m128i scale, __m128i remainder)
{
    // _mm_mul_epu32 multiplies only lanes 0 and 2, into 64-bit products, so green and alpha are
    // shifted down for a second multiply and moved back afterwards. The remainder must come in
    // 64-bit lanes; copied into each 32-bit lane, it would also add to the upper half of the
    // product.
    const __m128i low = _mm_setr_epi32(255, 0, 255, 0);
    const __m128i even = _mm_srli_epi64(_mm_add_epi64(_mm_mul_epu32(v, scale), remainder), 23);
    const __m128i odd = _mm_srli_epi64(_mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(v, 32), scale), remainder), 23);
    return _mm_or_si128(_mm_and_si128(even, low), _mm_slli_epi64(_mm_and_si128(odd, low), 32));
}

inline uint32_t PlainPixel(const ChannelSums& s, int32_t scale, int32_t remainder)
{
    // The signed 64-bit product and shift can take totals below 0, which the unsigned lanes
    // cannot. The low 8 bits are kept without clamping, so a result of -1 becomes 255.
    auto n = [&](int32_t v) { return uint32_t((int64_t(v) * scale + remainder) >> 23) & 255u; };
    return n(s.blue) | n(s.green) << 8 | n(s.red) << 16 | n(s.alpha) << 24;
}

inline bool AnyNegative(__m128i a, __m128i b, __m128i c, __m128i d)
{
    // OR gathers the sign bits of sixteen totals, so one test covers four pixels. PlainChannels
    // would read a total of -1 as 4294967295.
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) != 0;
}

inline __m128i PackPixels(__m128i a, __m128i b, __m128i c, __m128i d)
{
    // Callers have cut each lane to 0 to 255, so neither saturating pack changes a value. Pixel a
    // lands in the lowest four bytes.
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

// One pixel's colours times 255 / alpha as AlphaWeightedMean takes them (both lanes of reciprocal
// hold it); the fourth lane is not a colour.
inline __m128i AlphaWeightedColours(__m128i v, __m128d reciprocal)
{
    const __m128d bias = _mm_set1_pd(9.094947017729282e-13);
    // AlphaWeightedTerms has divided by 255, which the 255 in the reciprocal undoes. A colour of
    // 200 at weight 10 and alpha 102 adds 200 x 4 = 800 to its total and 1020 to alpha's, and 800
    // x 255 / 1020 gives 200 again. The conversion truncates, so the bias keeps a product that
    // rounding left just under a whole number from losing 1.
    const __m128i blueGreen = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(v), reciprocal), bias));
    const __m128i red =
        _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(v, 8)), reciprocal), bias));
    return _mm_unpacklo_epi64(blueGreen, red);
}

// One pixel's alpha-weighted means: the colours times 255 / alpha (its two lanes both hold the
// reciprocal), alpha scaled plainly, all 0 without alpha.
inline __m128i AlphaWeightedChannels(__m128i v, __m128d reciprocal, __m128i scale, __m128i remainder)
{
    const __m128i colours = _mm_and_si128(AlphaWeightedColours(v, reciprocal), _mm_setr_epi32(255, 255, 255, 0));
    const __m128i alpha = _mm_and_si128(PlainChannels(v, scale, remainder), _mm_setr_epi32(0, 0, 0, 255));
    // For an alpha total of 0 the reciprocal was 255 / 1, so the colours above mean nothing and
    // the mask clears the whole pixel.
    const __m128i clear = _mm_cmpeq_epi32(_mm_shuffle_epi32(v, 0xFF), _mm_setzero_si128());
    return _mm_andnot_si128(clear, _mm_or_si128(colours, alpha));
}

// The reciprocals 255 / alpha of two pixels, in both lanes of each; an alpha of 0 divides 1
// instead (its pixel is cleared after), so nothing divides by 0.
inline void Reciprocals(__m128i a, __m128i b, __m128d* ra, __m128d* rb)
{
    // The two alpha totals land in the low two lanes, so one division serves both pixels. A true
    // comparison gives -1, and subtracting it turns a total of 0 into 1 and leaves the others
    // alone.
    const __m128i alphas = _mm_unpackhi_epi32(_mm_shuffle_epi32(a, 0xFF), _mm_shuffle_epi32(b, 0xFF));
    const __m128i zero = _mm_cmpeq_epi32(alphas, _mm_setzero_si128());
    const __m128d r = _mm_div_pd(_mm_set1_pd(255.0), _mm_cvtepi32_pd(_mm_sub_epi32(alphas, zero)));
    *ra = _mm_unpacklo_pd(r, r);
    *rb = _mm_unpackhi_pd(r, r);
}

}  // namespace

bool AllOpaque(const uint32_t* pixels, int32_t count)
{
    // Starting from all ones makes an empty run count as opaque. A single alpha of 254 clears bit
    // 24 of the combined value, and the test fails. Over opaque pixels weight x 255 / 255 is the
    // weight itself, so plain and alpha-weighted sums agree there.
    __m128i all = _mm_set1_epi32(-1);
    int32_t x = 0;
    for (; x + 4 <= count; x += 4)
        all = _mm_and_si128(all, Load(pixels + x));
    uint32_t rest = 0xFFFFFFFFu;
    for (; x < count; ++x)
        rest &= pixels[x];
    all = _mm_and_si128(all, _mm_shuffle_epi32(all, 0x4E));
    all = _mm_and_si128(all, _mm_shuffle_epi32(all, 0xB1));
    return ((uint32_t(_mm_cvtsi128_si32(all)) & rest) >> 24) == 255u;
}

void SumTapPairs(const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                 bool alphaWeighted, ChannelSums* sums)
{
    // The count is rounded up to whole blocks; with a block of 8, 13 pixels would become 16. Rows
    // must be readable and sums writable up to the rounded count, though only the totals of the
    // pixels asked for have meaning.
    pixels = (pixels + kTapPairBlock - 1) / kTapPairBlock * kTapPairBlock;
    if (BlurLanesInUse() >= 8)
        SumTapPairsAvx2(rows, weights, pairs, pixels, alphaWeighted, sums);
    else
        SumTapPairsSse2(rows, weights, pairs, pixels, alphaWeighted, sums);
}

void SumTapPairCouples(const int16_t* const* couples, const int32_t* coupleWeights, int32_t coupleCount,
                       const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                       ChannelSums* sums)
{
    pixels = (pixels + kTapPairBlock - 1) / kTapPairBlock * kTapPairBlock;
    if (BlurLanesInUse() >= 8)
        SumTapPairCouplesAvx2(couples, coupleWeights, coupleCount, rows, weights, pairs, pixels, sums);
    else
        SumTapPairCouplesSse2(couples, coupleWeights, coupleCount, rows, weights, pairs, pixels, sums);
}

void InterleaveTapPairRow(const uint32_t* first, const uint32_t* partner, int32_t count, int16_t* entries)
{
    const __m128i zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i a = Load(first + x), b = Load(partner + x);
        const __m128i aLow = _mm_unpacklo_epi8(a, zero), aHigh = _mm_unpackhi_epi8(a, zero);
        const __m128i bLow = _mm_unpacklo_epi8(b, zero), bHigh = _mm_unpackhi_epi8(b, zero);
        // Each pixel becomes eight values: blue, green, red and alpha, each as first, then
        // partner. The low half of a 32-bit weight therefore applies to first and the high half to
        // partner, an order the tail loop below must keep.
        int16_t* out = entries + size_t(x) * 8;
        Store(out, _mm_unpacklo_epi16(aLow, bLow));
        Store(out + 8, _mm_unpackhi_epi16(aLow, bLow));
        Store(out + 16, _mm_unpacklo_epi16(aHigh, bHigh));
        Store(out + 24, _mm_unpackhi_epi16(aHigh, bHigh));
    }
    for (; x < count; ++x)
        for (int32_t c = 0; c < 4; ++c) {
            entries[size_t(x) * 8 + size_t(c) * 2] = int16_t((first[x] >> (8 * c)) & 255u);
            entries[size_t(x) * 8 + size_t(c) * 2 + 1] = int16_t((partner[x] >> (8 * c)) & 255u);
        }
}

void StorePlainPixels(const ChannelSums* sums, int32_t count, int32_t scale, int32_t remainder, uint32_t* out)
{
    const __m128i s = _mm_set1_epi32(scale), r = _mm_set1_epi64x(remainder);
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i a = Load(sums + x), b = Load(sums + x + 1), c = Load(sums + x + 2), d = Load(sums + x + 3);
        // One negative total sends all four pixels to the scalar form, which gives the other
        // pixels the same bytes as the lanes would.
        if (AnyNegative(a, b, c, d)) {
            for (int32_t i = 0; i < 4; ++i)
                out[x + i] = PlainPixel(sums[x + i], scale, remainder);
            continue;
        }
        Store(out + x, PackPixels(PlainChannels(a, s, r), PlainChannels(b, s, r), PlainChannels(c, s, r),
                                  PlainChannels(d, s, r)));
    }
    for (; x < count; ++x)
        out[x] = PlainPixel(sums[x], scale, remainder);
}

void StoreAlphaWeightedPixels(const ChannelSums* sums, int32_t count, int32_t scale, int32_t remainder,
                              uint32_t* out)
{
    if (BlurLanesInUse() >= 8) {
        StoreAlphaWeightedPixelsAvx2(sums, count, scale, remainder, out);
        return;
    }
    const __m128i s = _mm_set1_epi32(scale), r = _mm_set1_epi64x(remainder);
    const __m128i colourBytes = _mm_setr_epi32(255, 255, 255, 0);
    // Four pixels of one alpha total (the whole kernel over opaque pixels) share its reciprocal
    // and its alpha byte: the last ones are kept.
    int32_t sharedAlpha = 0;
    __m128d sharedReciprocal = _mm_setzero_pd();
    __m128i sharedAlphaByte = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i a = Load(sums + x), b = Load(sums + x + 1), c = Load(sums + x + 2), d = Load(sums + x + 3);
        if (AnyNegative(a, b, c, d)) {
            for (int32_t i = 0; i < 4; ++i) {
                const ChannelSums& t = sums[x + i];
                out[x + i] = StoreAlphaWeighted(t.blue, t.green, t.red, t.alpha, scale, remainder);
            }
            continue;
        }
        const __m128i alphas = _mm_unpackhi_epi64(_mm_unpackhi_epi32(a, b), _mm_unpackhi_epi32(c, d));
        const int32_t alpha = sums[x].alpha;
        if (alpha != 0 &&
            _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_shuffle_epi32(alphas, 0))) == 0xFFFF) {
            // sharedAlpha starts at 0, which the test above rules out, so the first such group
            // fills the shared values. The alpha byte can be kept with the reciprocal because
            // scale and remainder are fixed for the call.
            if (alpha != sharedAlpha) {
                sharedAlpha = alpha;
                sharedReciprocal = _mm_set1_pd(255.0 / double(alpha));
                sharedAlphaByte = _mm_and_si128(PlainChannels(a, s, r), _mm_setr_epi32(0, 0, 0, 255));
            }
            auto pixel = [&](__m128i v) {
                return _mm_or_si128(_mm_and_si128(AlphaWeightedColours(v, sharedReciprocal), colourBytes),
                                    sharedAlphaByte);
            };
            Store(out + x, PackPixels(pixel(a), pixel(b), pixel(c), pixel(d)));
            continue;
        }
        __m128d ra, rb, rc, rd;
        Reciprocals(a, b, &ra, &rb);
        Reciprocals(c, d, &rc, &rd);
        Store(out + x, PackPixels(AlphaWeightedChannels(a, ra, s, r), AlphaWeightedChannels(b, rb, s, r),
                                  AlphaWeightedChannels(c, rc, s, r), AlphaWeightedChannels(d, rd, s, r)));
    }
    // At most three pixels remain, and they take the same scalar function as a group with a
    // negative total.
    for (; x < count; ++x) {
        const ChannelSums& t = sums[x];
        out[x] = StoreAlphaWeighted(t.blue, t.green, t.red, t.alpha, scale, remainder);
    }
}
