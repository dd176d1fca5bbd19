// The linear keys: Linear Color Key (28), Linear Luma Key (29) and Two Way Key (30). Each render
// copies the target, lets its key routine write the keyed copy back into the target inside the
// Region of Interest (Left 180, Top 181, Right 182, Bottom 183, the last two counted inward),
// softens the matte by Post Blur 179 (width x Post Blur / 5120 pixels, both ways), and finishes by
// inverting the alpha and filling the colours with Gel Color 184 as the options say.
//
// Options: Linear Color Key 10000 Invert Key, 10001 Color Match, 10002 Output (0 Composite,
// 1 Keep Color), 10003 Region, 10004 Elsewhere (0 Transparent, 1 Opaque). Linear Luma Key 10000
// Invert Key, 10001 Key From, 10002 Key Type, 10003 Region, 10004 Elsewhere, 10005 gel. Two Way
// Key 10001 Invert Key, 10003 Region, 10005 Elsewhere.
#pragma once
#include "engine/BaseFilter.h"

class LinearColorKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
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
    void Render() override;
    int16_t GetParamPagesID() override { return 3035; }
};

class TwoWayKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3037; }
};

// The finishing-step codes of the linear color key routine's output argument.
enum : uint8_t { kOutputNoStep = 0, kOutputInvert = 1, kOutputGel = 4, kOutputInvertGel = 5, kOutputKeepColour = 6 };
