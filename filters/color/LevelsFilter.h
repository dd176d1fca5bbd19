// Levels/Gamma (14): tones through one table from input black and white, gamma and output black
// and white, for red, green and blue or alpha alone. Parameters: Input Black 127, Input White 128,
// Gamma 129 (x 0.01), Output Black 130, Output White 131, Mix 116. Setting 10002 "Channels":
// 0 RGB, 1 Red, 2 Green, 3 Blue, 4 Red/Green, 5 Red/Blue, 6 Green/Blue, 7 Difference, 8 Alpha.
#pragma once
#include "engine/BaseFilter.h"
#include "imaging/FilterGeneralSettings.h"

class LevelsFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3015; }
};

void LevelsRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                  FilterGeneralSettings settings, float mix, float inputBlack, float inputWhite, float gamma,
                  float outputBlack, float outputWhite, uint8_t channels, uint8_t fieldRendering);
