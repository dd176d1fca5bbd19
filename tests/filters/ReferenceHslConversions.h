// The HSL round trips of Hue/Sat/Lightness and of Invert's hue, saturation and lightness as they
// stood before they ran in vector lanes: one pixel at a time, every branch taken as written. The
// fast rows are held to these byte for byte.
#pragma once
#include <cstdint>

namespace reference {

// Hue/Sat/Lightness: hue shift in degrees, saturation shift as a fraction, lightness shift in
// levels. Alpha kept.
uint32_t HslShiftPixel(uint32_t pixel, float hueShift, float saturationShift, float lightnessShift);

// Invert's HSL modes: 10 hue, 11 saturation, 12 lightness. Alpha kept.
uint32_t HslInvertPixel(uint32_t pixel, uint8_t mode);

}  // namespace reference
