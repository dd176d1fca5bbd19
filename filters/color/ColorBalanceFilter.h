// Color Balance (11): red, green and blue shifted each by its own value (Red 119, Green 120,
// Blue 121, -255..255) in the Mode of setting 10002: 0 Positive (times a gain), 1 Negative (the
// distance from white divided by the gain), 2 Linear (the value added). Alpha never changes.
// Parameter: Mix 116.
#pragma once
#include "engine/BaseFilter.h"
#include "imaging/FilterGeneralSettings.h"

class ColorBalanceFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3055; }
};

// 2 to the power x x 3/255: 255 gives 8, 85 gives 2, 0 gives 1.
float ColorBalanceGain(float x);

void ColorBalanceRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                        FilterGeneralSettings settings, float mix, float red, float green, float blue, uint8_t mode,
                        uint8_t fieldRendering);
