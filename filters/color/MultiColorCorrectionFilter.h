// Color Correction (8).
#pragma once
#include "filters/BaseFilter.h"

class MultiColorCorrectionFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3010; }
};
