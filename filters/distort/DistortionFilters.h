// The distortion filters of the catalogue: Edge Bevel (1), Ripple (4), Wave (5) and Bulge (6).
// Their renders are not built yet: each leaves its image as it is.
#pragma once
#include "engine/BaseFilter.h"

class BevelFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3000; }
};

// Pin Mode All Edges, Intensity Normal, Apply Mode Scale Mult.
class RippleFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10004, 1);
        mParams.Insert(10001, 1);
        mParams.Insert(10006, 8);
    }
    void Render() override {}
    int16_t GetParamPagesID() override { return 3002; }
};

class WaveFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10004, 1);
        mParams.Insert(10001, 1);
        mParams.Insert(10006, 8);
    }
    void Render() override {}
    int16_t GetParamPagesID() override { return 3006; }
};

class BulgeFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3009; }
};
