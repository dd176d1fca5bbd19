// Tint (12).
#pragma once
#include "filters/BaseFilter.h"

class TintFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3013; }
};
