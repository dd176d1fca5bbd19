// Built with AVX2 enabled (see CMakeLists.txt): nothing here may run before BlurLanesInUse has
// found AVX2 on the processor.
#include "filters/convolution/TapPairLanes.h"

#include <immintrin.h>

namespace {

#define AVX2_INLINE static inline __attribute__((always_inline))

AVX2_INLINE __m256i Load(const int16_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Colours weighed by weight x alpha / 255 (the multiply-and-shift is exact below 66,299), alpha
// by the weight itself.
AVX2_INLINE __m256i AlphaWeightedTerms(__m256i entries, __m256i weights)
{
    const __m256i alphas = _mm256_shuffle_epi32(entries, 0xFF);
    const __m256i products = _mm256_mullo_epi16(alphas, weights);
    const __m256i e = _mm256_srli_epi16(_mm256_mulhi_epu16(products, _mm256_set1_epi16(int16_t(32897))), 7);
    return _mm256_madd_epi16(entries, _mm256_blend_epi32(e, weights, 0x88));
}

}  // namespace

void SumTapPairsAvx2(const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                     bool alphaWeighted, ChannelSums* sums)
{
    if (!alphaWeighted) {
        SumTapPairCouplesAvx2(nullptr, nullptr, 0, rows, weights, pairs, pixels, sums);
        return;
    }
    for (int32_t x = 0; x < pixels; x += 8) {
        const size_t at = size_t(x) * 8;
        __m256i s0 = _mm256_setzero_si256(), s1 = s0, s2 = s0, s3 = s0;
        for (int32_t k = 0; k < pairs; ++k) {
            const __m256i w = _mm256_set1_epi32(weights[k]);
            const int16_t* p = rows[k] + at;
            s0 = _mm256_add_epi32(s0, AlphaWeightedTerms(Load(p), w));
            s1 = _mm256_add_epi32(s1, AlphaWeightedTerms(Load(p + 16), w));
            s2 = _mm256_add_epi32(s2, AlphaWeightedTerms(Load(p + 32), w));
            s3 = _mm256_add_epi32(s3, AlphaWeightedTerms(Load(p + 48), w));
        }
        __m256i* out = reinterpret_cast<__m256i*>(sums + x);
        _mm256_storeu_si256(out, s0);
        _mm256_storeu_si256(out + 1, s1);
        _mm256_storeu_si256(out + 2, s2);
        _mm256_storeu_si256(out + 3, s3);
    }
}

namespace {

// The x86 build's seven registers cannot hold a base and an offset for every total: the row's
// pointer is kept whole, and each load takes its constant displacement from it.
AVX2_INLINE void WholePointer(const int16_t*& p)
{
#if !defined(__x86_64__)
    asm("" : "+r"(p));
#else
    (void)p;
#endif
}

AVX2_INLINE __m256i CoupleTerms(const int16_t* p, const int16_t* q, __m256i w)
{
    return _mm256_madd_epi16(_mm256_add_epi16(Load(p), Load(q)), w);
}

// kRegs registers of two pixels each from x on, as the SSE2 form's SumCoupledPixels: the totals
// stay in registers (the loops over them unroll whole).
template <int kRegs>
AVX2_INLINE void SumCoupledPixels(const int16_t* const* couples, const int32_t* coupleWeights, int32_t coupleCount,
                                  const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t x,
                                  ChannelSums* sums)
{
    const size_t at = size_t(x) * 8;
    __m256i s[kRegs];
#pragma GCC unroll 8
    for (int j = 0; j < kRegs; ++j)
        s[j] = _mm256_setzero_si256();
    for (int32_t k = 0; k < coupleCount; ++k) {
        const __m256i w = _mm256_set1_epi32(coupleWeights[k]);
        const int16_t* p = couples[2 * k] + at;
        const int16_t* q = couples[2 * k + 1] + at;
        WholePointer(p);
        WholePointer(q);
#pragma GCC unroll 8
        for (int j = 0; j < kRegs; ++j)
            s[j] = _mm256_add_epi32(s[j], CoupleTerms(p + 16 * j, q + 16 * j, w));
    }
    for (int32_t k = 0; k < pairs; ++k) {
        const __m256i w = _mm256_set1_epi32(weights[k]);
        const int16_t* p = rows[k] + at;
        WholePointer(p);
#pragma GCC unroll 8
        for (int j = 0; j < kRegs; ++j)
            s[j] = _mm256_add_epi32(s[j], _mm256_madd_epi16(Load(p + 16 * j), w));
    }
    __m256i* out = reinterpret_cast<__m256i*>(sums + x);
#pragma GCC unroll 8
    for (int j = 0; j < kRegs; ++j)
        _mm256_storeu_si256(out + j, s[j]);
}

}  // namespace

// Sixteen pixels a pass while sixteen remain where sixteen registers hold the totals; the x86
// build's eight hold twelve (six totals, the weight and one term), its last four by four. Then
// eight: pixels come in eights, so no pass reaches past them.
void SumTapPairCouplesAvx2(const int16_t* const* couples, const int32_t* coupleWeights, int32_t coupleCount,
                           const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                           ChannelSums* sums)
{
    int32_t x = 0;
#if defined(__x86_64__)
    for (; x + 16 <= pixels; x += 16)
        SumCoupledPixels<8>(couples, coupleWeights, coupleCount, rows, weights, pairs, x, sums);
#else
    for (; x + 12 <= pixels; x += 12)
        SumCoupledPixels<6>(couples, coupleWeights, coupleCount, rows, weights, pairs, x, sums);
    if (x + 4 == pixels) {
        SumCoupledPixels<2>(couples, coupleWeights, coupleCount, rows, weights, pairs, x, sums);
        return;
    }
#endif
    for (; x < pixels; x += 8)
        SumCoupledPixels<4>(couples, coupleWeights, coupleCount, rows, weights, pairs, x, sums);
}

namespace {

// (total x scale + remainder) >> 23 of each lane, low 8 bits, for totals and scale of at least 0.
AVX2_INLINE __m128i PlainBytes(__m128i v, __m128i scale, __m128i remainder)
{
    const __m128i low = _mm_setr_epi32(255, 0, 255, 0);
    const __m128i even = _mm_srli_epi64(_mm_add_epi64(_mm_mul_epu32(v, scale), remainder), 23);
    const __m128i odd = _mm_srli_epi64(_mm_add_epi64(_mm_mul_epu32(_mm_srli_epi64(v, 32), scale), remainder), 23);
    return _mm_or_si128(_mm_and_si128(even, low), _mm_slli_epi64(_mm_and_si128(odd, low), 32));
}

// One pixel's colours times 255 / alpha as AlphaWeightedMean takes them, the reciprocal in every
// lane; the fourth lane is not a colour.
AVX2_INLINE __m128i Colours(__m128i v, __m256d reciprocal)
{
    const __m256d bias = _mm256_set1_pd(9.094947017729282e-13);
    return _mm256_cvttpd_epi32(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(v), reciprocal), bias));
}

}  // namespace

void StoreAlphaWeightedPixelsAvx2(const ChannelSums* sums, int32_t count, int32_t scale, int32_t remainder,
                                  uint32_t* out)
{
    const __m128i s = _mm_set1_epi32(scale), r = _mm_set1_epi64x(remainder);
    const __m128i colourBytes = _mm_setr_epi32(255, 255, 255, 0);
    // Four pixels of one alpha total (the whole kernel over opaque pixels) share its reciprocal:
    // the last one is kept.
    int32_t sharedAlpha = 0;
    __m256d shared = _mm256_setzero_pd();
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) {
        const __m128i* in = reinterpret_cast<const __m128i*>(sums + x);
        const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
        const __m128i c = _mm_loadu_si128(in + 2), d = _mm_loadu_si128(in + 3);
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) != 0) {
            for (int32_t i = 0; i < 4; ++i) {
                const ChannelSums& t = sums[x + i];
                out[x + i] = StoreAlphaWeighted(t.blue, t.green, t.red, t.alpha, scale, remainder);
            }
            continue;
        }
        const __m128i alphas = _mm_unpackhi_epi64(_mm_unpackhi_epi32(a, b), _mm_unpackhi_epi32(c, d));
        const __m128i clear = _mm_cmpeq_epi32(alphas, _mm_setzero_si128());
        __m256d ra, rb, rc, rd;
        const int32_t alpha = sums[x].alpha;
        if (alpha != 0 && _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_shuffle_epi32(alphas, 0))) == 0xFFFF) {
            if (alpha != sharedAlpha) {
                sharedAlpha = alpha;
                shared = _mm256_set1_pd(255.0 / double(alpha));
            }
            ra = rb = rc = rd = shared;
        } else {
            // An alpha of 0 divides 1 instead; its pixel is cleared after.
            const __m256d all = _mm256_div_pd(_mm256_set1_pd(255.0), _mm256_cvtepi32_pd(_mm_sub_epi32(alphas, clear)));
            ra = _mm256_permute4x64_pd(all, 0x00);
            rb = _mm256_permute4x64_pd(all, 0x55);
            rc = _mm256_permute4x64_pd(all, 0xAA);
            rd = _mm256_permute4x64_pd(all, 0xFF);
        }
        const __m128i colours =
            _mm_packus_epi16(_mm_packs_epi32(_mm_and_si128(Colours(a, ra), colourBytes),
                                             _mm_and_si128(Colours(b, rb), colourBytes)),
                             _mm_packs_epi32(_mm_and_si128(Colours(c, rc), colourBytes),
                                             _mm_and_si128(Colours(d, rd), colourBytes)));
        const __m128i alphaBytes = _mm_slli_epi32(PlainBytes(alphas, s, r), 24);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_andnot_si128(clear, _mm_or_si128(colours, alphaBytes)));
    }
    for (; x < count; ++x) {
        const ChannelSums& t = sums[x];
        out[x] = StoreAlphaWeighted(t.blue, t.green, t.red, t.alpha, scale, remainder);
    }
}
