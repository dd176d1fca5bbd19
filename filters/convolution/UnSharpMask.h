// Sharpens an image: blurs it with a GaussianBlur whose weights are rounded to 100 (a flat box as
// wide as the Gaussian at half its height), then pushes every channel away from its blurred value
// by the amount and takes back changes within the threshold. Alpha is sharpened like the colours.
#pragma once
#include "filters/convolution/ConvolutionLab.h"
#include "port/MacTypes.h"

#include <cstdint>

class GaussianBlur;
class PixelChooser;

class UnSharpMask : public ConvolutionLab {
public:
    // thresholdComplement: 255 - threshold; amount 0..256 (gain 3 x amount / 256); combineMode:
    // which steps the choosers weight (0 sharpening, 1 threshold, 2 both). Not ready when the inner
    // blur could not be made.
    UnSharpMask(Host* host, PixWorld* source, PixWorld* destination, float radiusX, float radiusY,
                bool fieldRendering, Rect region, int32_t thresholdComplement, int32_t amount, uint8_t combineMode,
                PixelChooser** choosers, int32_t chooserCount);
    ~UnSharpMask() override;

    void Apply();

    GaussianBlur* blur = nullptr;
    int32_t thresholdComplement;
    float amount;
    uint8_t combineMode;
    PixelChooser** choosers;
    int32_t chooserCount;
};
