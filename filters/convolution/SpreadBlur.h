// The separable blurs: SpreadBlur, the Gaussian blur filter's engine (a Gaussian whose peak can be
// spread outward into a ring, quantised to a few levels, composited over the unblurred image by an
// apply mode and mix), and GaussianBlur, the unsharp mask's inner blur (the Gaussian rounded to a
// weight step, the plain blur). Both convolve the rows and then the columns of the region widened
// by the kernels, with stepped passes, or with the lab's plain passes when those cannot be had.
// Alpha is blurred like the colours.
#pragma once
#include "filters/convolution/ConvolutionLab.h"
#include "port/MacTypes.h"

#include <cstdint>

class SteppedConvolution;

// The two pass areas of a separable blur of `region` (pixel indices): the row pass widened by the
// kernels' lengths, the column pass over the region's columns, both clipped to the image.
void SeparablePassAreas(Rect region, int32_t horizontalCount, int32_t verticalCount, int32_t width,
                        int32_t height, Rect* rowArea, Rect* columnArea);

class SpreadBlur : public ConvolutionLab {
public:
    // radii: the Gaussian's standard deviations in pixels (radiusY is halved for one field);
    // levelStep: percent step of the weight levels (100 / levelStep levels); region: the pixels
    // the result is used for, from 0; applyMix 0..256; spread 0..1 moves the peak outward.
    SpreadBlur(Host* host, PixWorld* source, PixWorld* destination, float radiusX, float radiusY, int32_t levelStep,
               bool fieldRendering, Rect region, uint8_t applyMode, int32_t applyMix, float spread, bool stepped);
    ~SpreadBlur() override;

    void BuildKernel(ConvolutionKernel& kernel, float radius, float spread);
    // The blur into the destination, then the composite with the unblurred source.
    void Apply();

    float kernelCutOff = 1.0f;
    bool stepped;
    float kernelPeak = 100.0f;
    SteppedConvolution* rowPass = nullptr;
    SteppedConvolution* columnPass = nullptr;
    int32_t levelStep;
    uint8_t applyMode;
    int32_t applyMix;
    Rect rowArea{0, 0, 0, 0};
    Rect columnArea{0, 0, 0, 0};
};

class GaussianBlur : public ConvolutionLab {
public:
    GaussianBlur(Host* host, PixWorld* source, PixWorld* destination, float radiusX, float radiusY,
                 int32_t weightStep, bool fieldRendering, Rect region, bool stepped);
    ~GaussianBlur() override;

    void BuildKernel(ConvolutionKernel& kernel, float radius);
    // The plain blur into the destination.
    void Apply();

    float kernelCutOff = 1.0f;
    bool stepped;
    float kernelPeak = 100.0f;
    SteppedConvolution* rowPass = nullptr;
    SteppedConvolution* columnPass = nullptr;
    int32_t weightStep;
    Rect rowArea{0, 0, 0, 0};
    Rect columnArea{0, 0, 0, 0};
};

// The stepped passes of a separable blur from source into destination through a temporary image;
// false when that image could not be had (the destination then holds a copy of the source).
bool ApplySteppedPasses(Host* host, PixWorld* source, PixWorld* destination, const ConvolutionKernel& horizontal,
                        const ConvolutionKernel& vertical, SteppedConvolution* rowPass,
                        SteppedConvolution* columnPass, Rect rowArea);
