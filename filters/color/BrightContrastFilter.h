// Bright/Contrast (10): contrast about 128, then brightness as a factor, through one table for
// red, green and blue, or alpha alone. Parameters: Brightness 117, Contrast 118 (exactly 0 is used
// as 0.01), Mix 116; setting 10002 "Channels" as in Levels/Gamma.
#pragma once
#include "engine/BaseFilter.h"
#include "imaging/FilterGeneralSettings.h"

class BrightContrastFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3012; }
};

void BrightContrastRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                          FilterGeneralSettings settings, float mix, float brightness, float contrast,
                          uint8_t channels, uint8_t fieldRendering);
