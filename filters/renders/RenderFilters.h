// Filters 27 to 35 that are not keys: MultiTone (27), the pixel noises (31 to 34) and Posterize
// (35). Their renders are not built yet: each leaves its image as it is. The particle filters (36,
// 41) and Scatterize (37) live with the particle engine they drive.
#pragma once
#include "engine/BaseFilter.h"

class MultiToneFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3029; }
};

// 10002 is stored and saved though nothing reads it; Clip Output on.
class LumaPixelNoiseFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10004, 1);
        mParams.Insert(10002, 1);
    }
    void Render() override {}
    int16_t GetParamPagesID() override { return 3039; }
};

class RGBPixelNoiseFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10004, 1);
        mParams.Insert(10002, 1);
    }
    void Render() override {}
    int16_t GetParamPagesID() override { return 3040; }
};

class InkPixelNoiseFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10002, 1);
    }
    void Render() override {}
    int16_t GetParamPagesID() override { return 3041; }
};

class AlphaPixelNoiseFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3042; }
};

class PosterizeFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3043; }
};
