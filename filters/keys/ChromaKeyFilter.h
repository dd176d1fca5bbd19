// Chroma Key (19): keys out a blue, green or red backing screen. Each pixel's key amount k (0..1)
// comes from how far its weighted screen channel stands above the other two; alpha is scaled by
// 1 - k, the backing colour's share is taken out of the colours, and the spill of the screen
// colour is limited in the screen channel. Outside the garbage-matte rectangle alpha becomes 0.
// Parameters: Color 59, Density 62, Lightness 66, Balance 65, Red 64, Green 63, Blue 61, Spill
// Ratio 157, Tone Mix 158, Range 159, garbage matte Left 24, Top 25, Right 26, Bottom 27.
#pragma once
#include "engine/BaseFilter.h"
#include "port/MacTypes.h"

#include <cstdint>

class RowGroupWorker;

class ChromaKeyFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3019; }
};

// The settings of the key amount and the spill step, converted from the sliders.
struct DominantColor {
    enum Screen : uint8_t { kBlueScreen, kGreenScreen, kRedScreen };

    // Blue if its byte is at least red's and green's, else green if at least red's and blue's,
    // else red.
    static Screen ScreenOf(uint32_t keyColour);

    float density, lightness, balance, spillRatio, toneMix, range, toneMixRest;  // rest = 1 - toneMix
    Screen screen;
};

class ChromaKeyer {
public:
    // Converts the raw slider values; rect in columns and rows from the image's top-left corner.
    ChromaKeyer(PixWorld* target, uint32_t keyColour, float blue, float density, float green, float red,
                float balance, float lightness, float spillRatio, float toneMix, float range, Rect rect);

    // The pixel pass, in row groups on the host's pool when there is one. An abort leaves the rows
    // not yet keyed as they were.
    void Apply(Host* host);
    // Rows first .. last (inclusive) of the pass, until the worker is told to stop.
    void ApplyRows(RowGroupWorker& worker, int32_t first, int32_t last) const;

    PixWorld* target;
    uint32_t keyColour;
    float weightRed, weightGreen, weightBlue;
    Rect rect;
    DominantColor dominant;
};

// Host: the pool the pass may use.
void ChromaKeyRender(Host* host, PixWorld* target, uint32_t keyColour, float blue, float density, float green,
                     float red, float balance, float lightness, float spillRatio, float toneMix, float range,
                     Rect rect);
