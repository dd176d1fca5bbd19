// The two source pictures of the stand-in host: colour bars and a gradient, opaque.
#pragma once
#include <cstdint>

class StandInFrame;

// Seven bars at 75 % (white, yellow, cyan, green, magenta, red, blue) over the top two thirds,
// a strip of the same bars reversed with black under it, and a black-to-white ramp at the bottom.
void PaintColourBars(StandInFrame& frame);
// Red grows from left to right, blue from top to bottom, green is their mean.
void PaintGradient(StandInFrame& frame);

// One opaque pixel word (B in the low byte, alpha 255).
inline uint32_t OpaquePixel(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}
