// Row generators of the pixel noise. Each reseeds the thread's reference generator with the row's
// seed, so a row never depends on the rows before it. Pixel i always takes draw i * stride of the
// row's sequence (the other stride - 1 draws are skipped): a render at 1/stride of the frame's
// width then sees exactly the full-size pattern's every stride-th number.
#pragma once
#include <cstdint>

// Sets the thread's generator where any of the walks below with these arguments leaves it: rows
// walked on other threads then leave this one as a walk here would have.
void LeaveGeneratorAfterRow(int32_t seed, int32_t count, int32_t stride);
// mask[i] = 1 when the draw is at least threshold, else 0.
void RandomRowMask(uint8_t* mask, int32_t seed, int32_t count, int32_t stride, int32_t threshold);
// Weight 0 gives 0 (the draw is still taken); else 1 when draw * w >= threshold * 256.
void RandomRowMaskWeighted(uint8_t* mask, int32_t seed, int32_t count, int32_t stride, int32_t threshold,
                           const int32_t* weights);
// As RandomRowMaskWeighted with the weight (w1 * w2) >> 8.
void RandomRowMaskWeighted2(uint8_t* mask, int32_t seed, int32_t count, int32_t stride, int32_t threshold,
                            const int32_t* weights1, const int32_t* weights2);
// The draw, 0 .. 32767.
void RandomRowValues(int32_t* values, int32_t seed, int32_t count, int32_t stride);
// The draw minus 16383: -16383 .. 16384.
void RandomRowOffsets(int32_t* values, int32_t seed, int32_t count, int32_t stride);
// base + ((draw * range) >> 15).
void RandomRowScaled(int32_t* values, int32_t seed, int32_t count, int32_t stride, int32_t base, int32_t range);
