// Hue/Sat/Lightness (15): turns the hue of the chosen pixels and moves their saturation and
// lightness. Parameters: Hue 132 (degrees), Saturation 133 and Lightness 134 (percent), Mix 116.
#pragma once
#include "engine/BaseFilter.h"

class HSLFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3016; }
};
