// The HSL round trips of Hue/Sat/Lightness and of Invert's hue, saturation and lightness, and the
// linear color key's HSL distances, as they stood before they ran in vector lanes: one pixel at a
// time, every branch taken as written. The fast rows are held to these byte for byte.
#pragma once
#include <cstdint>

namespace reference {

// Hue/Sat/Lightness: hue shift in degrees, saturation shift as a fraction, lightness shift in
// levels. Alpha kept.
uint32_t HslShiftPixel(uint32_t pixel, float hueShift, float saturationShift, float lightnessShift);

// Invert's HSL modes: 10 hue, 11 saturation, 12 lightness. Alpha kept.
uint32_t HslInvertPixel(uint32_t pixel, uint8_t mode);

// The linear color key's HSL distances (match 1 HSL, 2 hue and saturation, 3 hue) of a pixel
// from a key colour, capped at 767, one pixel at a time.
int32_t LinearKeyHslDistance(uint32_t pixel, uint32_t keyColour, uint8_t match);

}  // namespace reference
