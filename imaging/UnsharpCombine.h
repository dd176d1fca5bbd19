// The last step of the unsharp mask: pushes each channel of the sharp source away from its blur
// and takes small changes back, optionally weighted per pixel by a chooser's weight table.
#pragma once
#include <cstdint>

#include "imaging/CompositePixWorld.h"

class PixelChooser;

// Fills params for mode 25 and has every chooser that does not select all build its weight table.
// mix is the threshold setting (changes up to 255 - mix are taken back), amount the sharpening
// amount (factor 3 x amount / 256). The chooser array is used in place.
void InitUnsharpCombine(CompositeParams* params, PixWorld* source, PixWorld* destination, int32_t mix,
                        int32_t amount, uint8_t chooserUse, PixelChooser** choosers, int32_t chooserCount);
// The result replaces destination (the blurred image). Always true.
bool ApplyUnsharpCombine(CompositeParams* params);
// Sharpening with the amount scaled by the weights of the last active chooser's table row.
void SharpenRowWeighted(const CompositeParams* params, const uint32_t* source, uint32_t* destination, int32_t row);
// Threshold base + ((t^3) >> 16) per pixel, t = 256 - weight. Null weights count as 0 everywhere,
// which takes every change back.
void StepRowTowardWeighted(const uint32_t* source, uint32_t* destination, int32_t count, int32_t base,
                           const int32_t* weights);

// The plain sharpening and threshold of the first count & ~7 pixels of a row in one pass, eight at
// a time; amount 0..10000, limit 0..255. Built with AVX2: call only where BlurLanesInUse gives 8.
void SharpenAndStepRowAvx2(const uint32_t* source, uint32_t* destination, int32_t count, int32_t amount,
                           int32_t limit);
