// Levels/Gamma (14).
#pragma once
#include "filters/BaseFilter.h"

class LevelsFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3015; }
};
