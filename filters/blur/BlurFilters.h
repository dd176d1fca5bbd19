// The blur filters of the catalogue: Basic Blur (2), Gaussian Blur (38), Directional Blur (39) and
// Unsharp Mask (40). Their renders are not built yet: each leaves its image as it is.
#pragma once
#include "engine/BaseFilter.h"

class BlurFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3001; }
};

// Blur Quality Medium.
class GaussianBlurFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10004, 1);
    }
    void Render() override {}
    int16_t GetParamPagesID() override { return 3050; }
};

class DirectionalBlurFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3052; }
};

class UnsharpMaskFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3054; }
};
