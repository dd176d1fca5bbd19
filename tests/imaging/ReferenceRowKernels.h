// The row kernels and the compositor as they were written first: plain per-pixel code, kept here
// as the slow reference that the product's kernels must match byte for byte.
#pragma once
#include <cstdint>

#include "imaging/CompositePixWorld.h"

namespace reference {

struct HSLColor {
    float hue;
    float saturation;
    float lightness;
    int32_t alpha;
};

void RGBToHSL(uint32_t pixel, HSLColor* out);
void HSLToRGB(const HSLColor* c, uint32_t* pixel);
int32_t PixelHue(uint32_t pixel);
float PixelSaturation(uint32_t pixel);

void BlendRows(const uint32_t* src, uint32_t* dst, int32_t count, int32_t mode);
void BlendRowsMasked(const uint32_t* src, uint32_t* dst, int32_t count, int32_t mode, const uint8_t* mask);
void BlendRowsWeighted(const uint32_t* src, uint32_t* dst, int32_t count, const int32_t* weights, int32_t mode);
void BlendRowsWeightedMasked(const uint32_t* src, uint32_t* dst, int32_t count, const int32_t* weights,
                             int32_t mode, const uint8_t* mask);
void BlendRowsOpacity(const uint32_t* src, uint32_t* dst, int32_t count, int32_t opacity, int32_t mode);
void BlendRowsOpacityMasked(const uint32_t* src, uint32_t* dst, int32_t count, int32_t opacity, int32_t mode,
                            const uint8_t* mask);
void BlendColorRow(uint32_t* row, uint32_t colour, int32_t count, int32_t* weights, int32_t mode);
void BlendColorRowWeighted(uint32_t* row, uint32_t colour, int32_t count, int32_t* weights, int32_t mode,
                           int32_t opacity);
void ScaleRowRGB(uint32_t* row, int32_t count, int32_t factor);
void BlendRowsMix(const uint32_t* src, uint32_t* dst, uint32_t* temp, int32_t count, int32_t mode, int32_t mix);
void StepRowToward(const uint32_t* a, uint32_t* b, int32_t count, int32_t c);
// Row by row with a temporary world on the mix path, as first written.
bool CompositePixWorld(CompositeParams* params);

}  // namespace reference
