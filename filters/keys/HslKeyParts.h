// The HSL parts of the linear color key's distance, four pixels at a time in SSE2 lanes: each
// pixel's hue, saturation and lightness as RGBToHSL gives them (the blend modes' lanes, which are
// held to it bit for bit), and their differences from the key's, each a single-precision
// operation as the one-pixel distance takes it.
#pragma once
#include <cstdint>

// n pixels (a multiple of 4): hues apart in degrees (0..180), |s - key's s| and |l - key's l|.
void HslKeyDifferences(const uint32_t* pixels, int32_t n, float keyHue, float keySaturation, float keyLightness,
                       float* hueApart, float* saturationApart, float* lightnessApart);
// HslKeyDifferences in eight AVX2 lanes, n a multiple of 8; only once HslKeyLanesInUse() is 8.
void HslKeyDifferencesAvx2(const uint32_t* pixels, int32_t n, float keyHue, float keySaturation, float keyLightness,
                           float* hueApart, float* saturationApart, float* lightnessApart);
// The lanes HslKeyDifferences runs on: 8 where the processor has AVX2 and no limit holds it, else 4.
int32_t HslKeyLanesInUse();
// Holds the differences to at most that many lanes (4 or 8), for tests and benchmarks.
void SetHslKeyLaneLimit(int32_t lanes);
// ColorKeyTable::PartsDistance of n parts (a multiple of 4) for the match kind (HSL, chroma or
// hue), four at a time, each operation as the one-pixel form takes it: the products and their sum
// in double, rounded to float once, then truncated. The parts are non-negative and bounded (hues
// apart at most 180), so the truncation cannot overflow; a NaN is held to 0 as TruncSaturated
// gives it.
void HslKeyDistances(uint8_t colourMatch, const float* hueApart, const float* saturationApart,
                     const float* lightnessApart, int32_t* distance, int32_t n);
