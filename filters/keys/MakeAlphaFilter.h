// Make Alpha Key (18): a new alpha from one of the image's own channels ("Alpha From", setting
// 10002, a channel-source code) through a levels table (Input Black 135, Input White 136, Gamma
// 137, Output Black 138, Output White 139), where the pixel chooser selects; elsewhere the alpha
// "Input Alpha" (setting 10003: 0 Off, 1 On, 2 the pixel's own) says. Colours never change.
// Post Blur 179 then softens the matte by width x Post Blur / 5120 pixels.
#pragma once
#include "engine/BaseFilter.h"
#include "filters/pixel/PixelFilter.h"
#include "imaging/FilterGeneralSettings.h"

class MakeAlphaFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3018; }
};

enum : uint8_t { kInputAlphaOff = 0, kInputAlphaOn = 1, kInputAlphaTrack = 2 };

// The engine in mode 18: rowBuffer holds the source colours with the extracted channel as alpha
// (then put through table0); the selection blends only alpha, toward the input alpha.
class MakeAlphaFilterRender : public PixelFilter {
public:
    MakeAlphaFilterRender(PixWorld* source, PixWorld* destination, PixWorld* choiceImage, float mix,
                          PixelChooser* chooser, PixWorld* alphaSource, uint8_t inputAlphaMode);

    void ProcessRow(const uint32_t* source, uint32_t* out, int32_t row) override;
    void MixRow(const uint32_t* source, uint32_t* destination) override;
    void SelectRow(const uint32_t* source, uint32_t* destination) override;

    PixWorld* alphaSource;
    uint8_t inputAlphaMode;
    bool overrideAlpha;      // the input alpha is not the pixel's own
    uint8_t overrideValue;   // 255 for Alpha On, else 0
};

// All images of one width; rows are the destination's. gamma is already the exponent's divisor
// (0.1 .. 5). Nothing changes when the chooser, the engine or the combiner cannot be built.
void MakeAlphaRender(Host* host, PixWorld* source, PixWorld* alphaSource, uint8_t inputAlphaMode,
                     PixWorld* destination, PixWorld* choiceImage, FilterGeneralSettings settings, float mix,
                     float inputBlack, float inputWhite, float gamma, float outputBlack, float outputWhite,
                     uint8_t alphaFrom, uint8_t fieldRendering);
