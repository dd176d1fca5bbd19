// MultiTone (27): recolours the image through a ramp of five stops, Black, Color 1, Color 2,
// Color 3 and White (colours 122, 170, 125, 171, 123), at levels 0, Color 1 Lvl 172 percent of the
// way to Midpoint 126, Midpoint, Color 3 Lvl 173 percent of the way from Midpoint to 256, and 256.
// A pixel's level is its luminance or one channel, maybe inverted ("Input Channel", 10004). A stop
// is a Color, the pixel's own colour (Source) or Off (options 10003, 10006, 10007, 10002, 10005).
// Mix w Orig 116, the pixel chooser and "Channels" (10008) limit the result.
#pragma once
#include "engine/BaseFilter.h"
#include "filters/pixel/PixelFilter.h"
#include "imaging/FilterGeneralSettings.h"

class MultiToneFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3029; }
};

enum : uint8_t { kStopColor = 0, kStopSource = 1, kStopOff = 2 };
enum : uint8_t { kLevelColor = 0, kLevelSource = 1, kLevelBlend = 2 };

// The engine in mode 1000 with a 256-level colour map (table0 red, table1 green, table2 blue).
class MultiToneFilterRender : public PixelFilter {
public:
    MultiToneFilterRender(PixWorld* source, PixWorld* target, float mix, PixelChooser* chooser, uint8_t inputChannel,
                          PixWorld* unfiltered, bool usesSource);

    // Stops in order Black .. White; colours are pixel words, positions increase over 0 .. 256.
    // Levels below the first active stop take its colour and levels from the last one on take
    // the last one's; with no active stop every level is the pixel's own colour.
    void BuildColorMap(const uint32_t colours[5], const uint8_t modes[5], const float positions[5]);
    void TransformRowAt(const uint32_t* source, uint32_t* out, int32_t row) override;
    void TransformRowWithSource(const uint32_t* source, uint32_t* out, int32_t row);

    PixWorld* unfilteredWorld;
    uint8_t usesSource;
    uint8_t levelKind[256];
    int32_t levelWeight[256];  // Blend levels: the unfiltered pixel's share in 1/256
};

// The stop positions from the three level sliders.
void MultiToneStopPositions(float midpoint, float colour1Level, float colour3Level, float positions[5]);

void RunMultiToneFilter(Host* host, PixWorld* source, PixWorld* target, FilterGeneralSettings settings, float mix,
                        const uint32_t colours[5], const uint8_t modes[5], const float positions[5],
                        PixWorld* unfiltered, uint8_t inputChannel, uint8_t channels, uint8_t fieldRendering);
