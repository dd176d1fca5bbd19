// Color Correction (8): a hue and saturation stage (the HSL kernel, lightness fixed at 0), then a
// tone stage (brightness, contrast, output black and white through one table). Each stage runs
// only when its parameters are not neutral, so the defaults change nothing. Parameters:
// Brightness 117, Contrast 118, Output Black 130, Output White 131, Hue 132, Saturation 133, Mix 116.
#pragma once
#include "engine/BaseFilter.h"

class MultiColorCorrectionFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3010; }
};
