// Combines a filter's result with its unfiltered source by apply mode, mix and opacity, row by row
// on the caller's thread.
#pragma once
#include "imaging/PixWorld.h"
#include <cstdint>

class PixelChooser;

// Built by the caller for one call. All worlds of one call have the same width and height; each
// is walked from its own top row whatever its bounds' origin or row order.
struct CompositeParams {
    PixWorld* source = nullptr;        // the unfiltered image; read only
    PixWorld* destination = nullptr;   // in: the layer (the filter's result); out: the composite
    PixWorld background;               // the layer's rows when useDestination is 0
    uint8_t mode = 0;                  // apply mode; set to 0 by the call when mix is 0
    int32_t mix = 256;                 // 0..256: the mode's result against the plain layer
    int32_t opacity = 256;             // 0..256: the composite against the source
    PixelChooser** choosers = nullptr; // the unsharp combine's; not read here
    int32_t chooserCount = 0;
    int32_t activeChoosers = 0;
    int32_t lastActiveChooser = 0;
    uint8_t chooserUse = 0;
    uint8_t sharpenWeighted = 0;
    uint8_t thresholdWeighted = 0;
    int32_t width = 0;                 // the source's width; not read here
    uint8_t useDestination = 1;        // 1: the destination's own pixels are the layer
};

// True when done (also when nothing had to be done). False, with the destination untouched, when
// a world has no pixels or the worlds' sizes disagree. Nothing is allocated.
bool CompositePixWorld(CompositeParams* params);

// BlendRows of src onto temp, then R, G, B of dst = t + (((dst - t) * (256 - mix)) >> 8).
// Alpha of dst untouched; temp keeps the mode's result.
void BlendRowsMix(const uint32_t* src, uint32_t* dst, uint32_t* temp, int32_t count, int32_t mode, int32_t mix);

// a moved toward b by at most c.
inline int StepToward(int a, int b, int c)
{
    if (a > b + c)
        return a - c;
    if (a < b - c)
        return a + c;
    return b;
}

// Every channel of b, alpha included, moved toward a by at most c.
void StepRowToward(const uint32_t* a, uint32_t* b, int32_t count, int32_t c);

// StepRowToward over a's height and width, each world from its own top row.
void MixPixWorlds(const PixWorld* a, PixWorld* b, int32_t c);
