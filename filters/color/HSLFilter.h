// Hue/Sat/Lightness (15).
#pragma once
#include "filters/BaseFilter.h"

class HSLFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3016; }
};
