// Tritone (13): as Tint, with a Middle colour (125) reached at Midpoint (126) on the ramp.
#pragma once
#include "engine/BaseFilter.h"
#include "imaging/FilterGeneralSettings.h"

class TritoneFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3014; }
};

void TritoneRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                   FilterGeneralSettings settings, float mix, uint32_t black, uint32_t middle, uint32_t white,
                   float midpoint, float loops, uint8_t colorLoop, uint8_t inputChannel, uint8_t channels,
                   uint8_t fieldRendering);
