// The HSL kernel of the Hue/Sat/Lightness filter, shared with Color Correction and Invert/Solarize:
// a pixel goes to hue (degrees), saturation (0..1) and lightness (0..255), is shifted, and comes
// back through HueToChannel. Floats are single precision between steps, each sum or product
// formed in double before it is stored; conversions to bytes truncate.
#pragma once
#include "imaging/FilterGeneralSettings.h"
#include <cstdint>

class Host;
class HslAdjustTable;
class PixWorld;

// One channel from the lower and upper levels m1, m2 (0..255) and a hue in degrees, wrapped into
// 0..360 first. Writes the low 8 bits of the truncated level to *out and answers the level. Any
// hue is taken: a huge one costs no more than a small one, and one that is not a number gives m1.
int32_t HueToChannel(uint8_t* out, float m1, float m2, float hue);

// The per-row adjustment of one render: its shifts and its scratch row, which it alone owns.
class HSLRowAdjuster {
public:
    HSLRowAdjuster(int32_t count, float hueShift, float saturationShift, float lightnessShift);
    ~HSLRowAdjuster();
    HSLRowAdjuster(const HSLRowAdjuster&) = delete;
    HSLRowAdjuster& operator=(const HSLRowAdjuster&) = delete;

    // count pixels from source to destination, which may be the same row.
    void AdjustRow(const uint32_t* source, uint32_t* destination);
    // One pixel through the conversion; a colour met recently comes from the colour cache.
    uint32_t AdjustPixel(uint32_t pixel);
    uint32_t ConvertPixel(uint32_t pixel) const;

    int32_t count;
    float hueShift;         // degrees
    float saturationShift;  // percentage x 0.01
    float lightnessShift;   // percentage x 2.55
    uint32_t* scratch;      // count pixels, opaque black when made
    uint8_t ok;

private:
    // The result depends on red, green and blue alone, so recent colours are kept, direct-mapped
    // by colour: pictures repeat colours far more than they meet new ones. Without the cache
    // (it could not be had) every pixel is converted.
    static constexpr uint32_t kCacheSize = 4096;
    static constexpr uint32_t kNoColour = 0xFFFFFFFFu;  // no colour has bits above 24
    uint32_t* mCacheKeys;
    uint32_t* mCacheValues;
    // The lanes' levels where the shifts fit them; null otherwise.
    HslAdjustTable* mTable = nullptr;
};

// The three images have one size; callers pass their target for all three. Mix 0..100, hue in
// degrees, saturation and lightness in percent. Runs on every render, also with no shift.
void HSLRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
               FilterGeneralSettings settings, float mix, float hue, float saturation, float lightness,
               uint8_t fieldRendering);

// Hue (degrees), saturation (0..1) and lightness (0..255) back to red, green and blue, alpha
// given: grey when s is exactly 0.
uint32_t HSLToPixel(float h, float s, float l, uint32_t alpha);
