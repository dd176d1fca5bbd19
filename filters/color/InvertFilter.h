// Invert/Solarize (9): inverts chosen channels of the chosen pixels, or one component of a colour
// model: luminance (YIQ), hue, saturation or lightness (HSL). Setting 10002 "Invert": 0 RGB,
// 1 RGBA, 2 Alpha, 3 Red, 4 Green, 5 Blue, 6 Red/Green, 7 Red/Blue, 8 Green/Blue, 9 Luminance,
// 10 Hue, 11 Saturation, 12 Lightness. Parameter: Mix 116.
#pragma once
#include "engine/BaseFilter.h"
#include "imaging/FilterGeneralSettings.h"

class HslAdjustTable;

class InvertFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3011; }
};

// One row of inverted pixels by the Invert value; a value above 12 (only a damaged record holds
// one) copies the pixels unchanged.
class RowInverter {
public:
    RowInverter(int32_t width, uint8_t invertMode);
    ~RowInverter();
    RowInverter(const RowInverter&) = delete;
    RowInverter& operator=(const RowInverter&) = delete;

    void InvertRow(const uint32_t* source, uint32_t* out) const;
    static uint32_t InvertPixel(uint32_t pixel, uint8_t invertMode);

    int32_t width;
    uint8_t invertMode;
    uint32_t* rowBuffer;  // width pixels, opaque black when made
    uint8_t ready;

private:
    // The lanes' levels of the hue, saturation and lightness modes; null for the others.
    HslAdjustTable* mTable = nullptr;
};

// Source, destination and choice image of one size (the filter passes its target for all three).
void InvertRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                  FilterGeneralSettings settings, float mix, uint8_t invertMode, uint8_t fieldRendering);
