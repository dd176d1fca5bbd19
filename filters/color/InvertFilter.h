// Invert/Solarize (9).
#pragma once
#include "filters/BaseFilter.h"

class InvertFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3011; }
};
