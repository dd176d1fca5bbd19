// Tritone (13).
#pragma once
#include "filters/BaseFilter.h"

class TritoneFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3014; }
};
