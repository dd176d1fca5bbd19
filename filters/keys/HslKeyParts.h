// The HSL parts of the linear color key's distance, four pixels at a time in SSE2 lanes: each
// pixel's hue, saturation and lightness as RGBToHSL gives them (the blend modes' lanes, which are
// held to it bit for bit), and their differences from the key's, each a single-precision
// operation as the one-pixel distance takes it.
#pragma once
#include <cstdint>

// n pixels (a multiple of 4): hues apart in degrees (0..180), |s - key's s| and |l - key's l|.
void HslKeyDifferences(const uint32_t* pixels, int32_t n, float keyHue, float keySaturation, float keyLightness,
                       float* hueApart, float* saturationApart, float* lightnessApart);
