// Row kernels: apply a mode to a run of count consecutive 32-bit pixels. They know nothing of
// worlds or row order; callers walk their rows and hand each one over. A count of zero or less
// does nothing. Modes are numbered as ApplyMode; only the low byte of a mode counts.
// Weights and opacity run 0..256 (256 = all of the mode's result); a mask byte of 0 skips a pixel.
#pragma once
#include <cstdint>

#include "imaging/BlendModes.h"

void BlendRows(const uint32_t* src, uint32_t* dst, int32_t count, int32_t mode);
void BlendRowsMasked(const uint32_t* src, uint32_t* dst, int32_t count, int32_t mode, const uint8_t* mask);
// The mode's result faded towards src by each pixel's weight.
void BlendRowsWeighted(const uint32_t* src, uint32_t* dst, int32_t count, const int32_t* weights, int32_t mode);
void BlendRowsWeightedMasked(const uint32_t* src, uint32_t* dst, int32_t count, const int32_t* weights,
                             int32_t mode, const uint8_t* mask);
// The mode's result faded towards src by one opacity; mode 25 is the unsharp sharpening step.
void BlendRowsOpacity(const uint32_t* src, uint32_t* dst, int32_t count, int32_t opacity, int32_t mode);
void BlendRowsOpacityMasked(const uint32_t* src, uint32_t* dst, int32_t count, int32_t opacity, int32_t mode,
                            const uint8_t* mask);
// One colour into a row: the colour plays dst, the row's pixel src. Non-zero weights are clamped
// to 256 and written back (except for the alpha-only modes 21 and 22).
void BlendColorRow(uint32_t* row, uint32_t colour, int32_t count, int32_t* weights, int32_t mode);
// As BlendColorRow, with the row's own image scaled by the opacity where the colour is not fully
// applied.
void BlendColorRowWeighted(uint32_t* row, uint32_t colour, int32_t count, int32_t* weights, int32_t mode,
                           int32_t opacity);
// R, G, B = (x * factor) >> 8.
void ScaleRowRGB(uint32_t* row, int32_t count, int32_t factor);
// The low byte of v when it is 0..22, else 0.
int32_t ClampBlendMode(int32_t v);
