// Shift Channels (16).
#pragma once
#include "filters/BaseFilter.h"

class ColorShiftFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    // Each channel from itself, so a fresh filter changes nothing.
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10002, 0);
        mParams.Insert(10003, 1);
        mParams.Insert(10004, 2);
        mParams.Insert(10005, 3);
    }
    void Render() override {}
    int16_t GetParamPagesID() override { return 3017; }
};
