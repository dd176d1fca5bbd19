// Color Balance (11).
#pragma once
#include "filters/BaseFilter.h"

class ColorBalanceFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3055; }
};
