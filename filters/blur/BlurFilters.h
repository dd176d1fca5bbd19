// The blur filters of the catalogue: Basic Blur (2), Gaussian Blur (38), Directional Blur (39) and
// Unsharp Mask (40). Each reads its parameters into a settings record at the current time, then
// blurs a copy of its target back into the target, restricted to the chosen channels and pixels.
#pragma once
#include "engine/BaseFilter.h"
#include "imaging/FilterGeneralSettings.h"

class Host;

// The blur strength of a "Horizontal", "Vertical", "Amount" or "Radius" value: the standard
// deviation in pixels, (q^1.2 + 2q) x width / 1280 with q = value x factor, in single precision.
float BlurSigma(float value, float factor, int32_t width);
// Half away from zero, truncated.
int32_t RoundHalfAway(float value);

// Box blur amounts in 24.8 fixed point (radius in pixels, fraction in 1/256).
struct BasicBlurSettings {
    int32_t horizontalAmount;
    int32_t verticalAmount;
    float mix;
    uint8_t channels;
};

// One horizontal and one vertical box pass of source into destination (may be the same image),
// then the chooser's selection and the mix over choiceImage, then the channel restriction. Calling
// thread only; the image is left as it was when a work image, the chooser or the engine fails.
void BlurPixWorld(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                  int32_t horizontalAmount, int32_t verticalAmount, FilterGeneralSettings settings, float mix,
                  bool fieldRendering, uint8_t channels);

class BlurFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    // The parameter value p as an amount: trunc(width x p x 0.2).
    static int32_t BlurAmount(float value, int32_t width);
    BasicBlurSettings ReadSettings(int32_t width);
    void Render() override;
    int16_t GetParamPagesID() override { return 3001; }
};

struct GaussianBlurSettings {
    float sigmaH;
    float sigmaV;
    int32_t levelStep;
    float spread;
    int32_t applyMix;
    uint8_t applyMode;
    float mix;
    uint8_t channels;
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
    // renderQuality: the host's (2 best); a stored quality outside Low..High counts as High.
    GaussianBlurSettings ReadSettings(int32_t width, uint8_t renderQuality);
    void Render() override;
    int16_t GetParamPagesID() override { return 3050; }
};

struct DirectionalBlurSettings {
    float sigma;
    float angle;
    float echoSpacing;
    bool displace;
    float spread;
    int32_t applyMix;
    uint8_t applyMode;
    float mix;
    uint8_t channels;
};

class DirectionalBlurFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    DirectionalBlurSettings ReadSettings(int32_t width, uint8_t renderQuality);
    void Render() override;
    int16_t GetParamPagesID() override { return 3052; }
};

struct UnsharpMaskSettings {
    float radius;
    int32_t thresholdComplement;
    int32_t amount;
    float mix;
    uint8_t channels;
};

class UnsharpMaskFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    UnsharpMaskSettings ReadSettings(int32_t width);
    void Render() override;
    int16_t GetParamPagesID() override { return 3054; }
};
