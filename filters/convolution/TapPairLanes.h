// The lanes of an angled kernel's taps taken two at a time. A source entry holds one pixel's
// channels beside its partner's as 16-bit lanes (blue, blue', green, green', red, red', alpha,
// alpha'), so one multiply-add weighs both taps of a pair into a channel's 32-bit total; totals
// wrap as the one-tap sums do. Eight lanes of AVX2 where BlurLanesInUse says so, else four of
// SSE2; every width gives the same bytes.
#pragma once
#include "filters/convolution/Convolution.h"

#include <cstdint>

// Pixels are summed in blocks of this many: the rows and the totals of a call hold `pixels`
// rounded up to it.
constexpr int32_t kTapPairBlock = 8;

// sums[x] = the total over the pairs k of rows[k][x] weighed by weights[k] (the first tap's
// weight in the low 16 bits, its partner's in the high). alphaWeighted (weights 0..255) weighs
// each colour by weight x alpha / 255, truncated, and alpha by the weight.
void SumTapPairs(const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                 bool alphaWeighted, ChannelSums* sums);

// Plain sums where the entries of couples 2k and 2k + 1 share weights coupleWeights[k]: their
// 16-bit lanes (each at most 510) are added before one multiply-add, the same totals as two;
// then the pairs as SumTapPairs takes them.
void SumTapPairCouples(const int16_t* const* couples, const int32_t* coupleWeights, int32_t coupleCount,
                       const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                       ChannelSums* sums);

// Every one of count pixels has alpha 255.
bool AllOpaque(const uint32_t* pixels, int32_t count);

// count entries, each pixel first[x] beside partner[x].
void InterleaveTapPairRow(const uint32_t* first, const uint32_t* partner, int32_t count, int16_t* entries);

// Pixels of totals with one normalisation, scale and remainder both at least 0: plain, each
// channel (total x scale + remainder) >> 23, or as StoreAlphaWeighted takes them.
void StorePlainPixels(const ChannelSums* sums, int32_t count, int32_t scale, int32_t remainder, uint32_t* out);
void StoreAlphaWeightedPixels(const ChannelSums* sums, int32_t count, int32_t scale, int32_t remainder,
                              uint32_t* out);

// The AVX2 totals and alpha-weighted stores, called only once AVX2 is found.
void SumTapPairsAvx2(const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                     bool alphaWeighted, ChannelSums* sums);
void SumTapPairCouplesAvx2(const int16_t* const* couples, const int32_t* coupleWeights, int32_t coupleCount,
                           const int16_t* const* rows, const int32_t* weights, int32_t pairs, int32_t pixels,
                           ChannelSums* sums);
void StoreAlphaWeightedPixelsAvx2(const ChannelSums* sums, int32_t count, int32_t scale, int32_t remainder,
                                  uint32_t* out);
