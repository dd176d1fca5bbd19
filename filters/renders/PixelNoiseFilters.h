// The pixel-noise filters: Luma Pixel Noise (31), RGB Pixel Noise (32), Spray Paint Noise (33)
// and Alpha Pixel Noise (34). "Pixel %" 188 of the pixels chosen by the pixel chooser receive
// noise drawn from Seed 190: one offset for R, G and B (Noise 189; Clip Output 10004), one per
// channel (191, 192, 193; Link Noise Ratio 10003), the Ink Color 194 blended at a random opacity
// between Min Opac. 195 and Max Opac. 196 (Apply Mode 10003), or a change of alpha (Noise 189,
// Offset 197, Noise Action 10002). The pattern is that of the full-size frame, so a reduced
// preview shows every n-th row and column of it; nothing depends on the frame number.
#pragma once
#include "engine/BaseFilter.h"
#include "imaging/FilterGeneralSettings.h"

class Host;

enum class NoiseKind { Colour, Ink, Alpha };

// What one render hands its generator. The filters hold every number to its slider's range, so
// the generators' conversions stay defined whatever a damaged block holds.
struct PixelNoiseSettings {
    NoiseKind kind = NoiseKind::Colour;
    float strength = 0;  // Pixel % x 0.01
    int32_t seed = 0;
    float amountRed = 0, amountGreen = 0, amountBlue = 0;  // colour
    bool linked = false, clip = false;
    uint32_t ink = 0;                                       // ink
    int32_t minOpacity = 0, maxOpacity = 0;                 // 0 .. 256
    uint8_t inkMode = 0;
    float amount = 0, offset = 0;                           // alpha
    uint8_t action = 0;
};

// Chooser, noise field, generator: the generator rewrites every target pixel (from a copy for the
// ink). A field that cannot be had shows the host's out-of-memory alert and changes nothing.
void PixelNoiseRender(Host* host, PixWorld* target, FilterGeneralSettings settings, const PixelNoiseSettings& s);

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
    void Render() override;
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
    void Render() override;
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
    void Render() override;
    int16_t GetParamPagesID() override { return 3041; }
};

class AlphaPixelNoiseFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3042; }
};

// The size of the full-size noise pattern for a target of this size: the target's size over the
// frame scale (frame image width / full frame width, at most 1), each at most 32767.
void NoiseFieldSize(Host* host, int32_t targetWidth, int32_t targetHeight, int32_t* fieldWidth, int32_t* fieldHeight);

// A percent opacity as 0 .. 256: trunc(trunc(percent) x 2.56).
int32_t InkOpacity(float percent);
