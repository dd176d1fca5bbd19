// Apply modes and the per-pixel operations the row kernels and the compositor share.
// Pixels are 32-bit B, G, R, A in memory (A<<24 | R<<16 | G<<8 | B as a value), straight colour.
#pragma once
#include <cstdint>

// The mode number as passed to the kernels; only its low byte counts. 0..13 are the first
// fourteen items of the "Apply Mode" menus in menu order.
enum class ApplyMode : uint8_t {
    Normal = 0,
    Lighten = 1,
    Darken = 2,
    Multiply = 3,
    Screen = 4,
    Difference = 5,
    Lighter = 6,
    Darker = 7,
    ScaleMult = 8,
    SclScreen = 9,
    DifferenceX2 = 10,
    DifferenceX4 = 11,
    Add = 12,
    Subtract = 13,
    HardLight = 14,
    SoftLight = 15,
    MultiplyScreenBlend = 16,
    DestinationHue = 17,
    DestinationSaturation = 18,
    SourceLightness = 19,
    DestinationLightness = 20,
    LowerAlpha = 21,
    RaiseAlpha = 22,
    ChannelNearerGrey = 23,
    PixelFartherGrey = 24,
    ReverseSubtract = 25,
    ClampedSubtract = 26,
    ChannelFartherGrey = 27,
    PixelNearerGrey = 28,
};

// The record the HSL modes convert through. Hue is in degrees and not wrapped.
struct HSLColor {
    float hue;
    float saturation;   // 0..1
    float lightness;    // 0..255
    int32_t alpha;
};

// For R, G, B: d = s + (((d - s) * w) >> 8); nothing when w >= 256. Alpha untouched.
inline void FadePixel(uint32_t* dst, const uint32_t* src, int32_t w)
{
    if (w >= 256)
        return;
    const uint32_t d = *dst, s = *src;
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t sc = int32_t((s >> shift) & 255);
        const int32_t dc = int32_t((d >> shift) & 255);
        out |= uint32_t((sc + (((dc - sc) * w) >> 8)) & 255) << shift;
    }
    *dst = out;
}

// a = |a - b| for R, G, B.
inline void DifferencePixel(uint32_t* a, const uint32_t* b)
{
    const uint32_t x = *a, y = *b;
    uint32_t out = x & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t diff = int32_t((x >> shift) & 255) - int32_t((y >> shift) & 255);
        out |= uint32_t(diff < 0 ? -diff : diff) << shift;
    }
    *a = out;
}

void RGBToHSL(uint32_t pixel, HSLColor* out);
void HSLToRGB(const HSLColor* c, uint32_t* pixel);
// Hue in whole degrees 0..359.
int32_t PixelHue(uint32_t pixel);
float PixelSaturation(uint32_t pixel);
