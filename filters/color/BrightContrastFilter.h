// Bright/Contrast (10).
#pragma once
#include "filters/BaseFilter.h"

class BrightContrastFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3012; }
};
