// The key filters of the catalogue: Make Alpha Key (18), Chroma Key (19), the simple keys (20 to
// 23), Clean Up Alpha (24) and the linear keys (28 to 30). Their renders are not built yet: each
// leaves its image as it is.
#pragma once
#include "engine/BaseFilter.h"

class MakeAlphaFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3018; }
};

class ChromaKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3019; }
};

class RGBDifferenceKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3022; }
};

class LumaKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3023; }
};

class LumaDarkerKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3024; }
};

class PremultAlphaKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3025; }
};

class AlphaCleanUpFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3026; }
};

class LinearColorKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3032; }
};

// Key Type Darker.
class LinearLumaKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10002, 1);
    }
    void Render() override {}
    int16_t GetParamPagesID() override { return 3035; }
};

class TwoWayKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override {}
    int16_t GetParamPagesID() override { return 3037; }
};
