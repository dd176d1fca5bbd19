// The engine's 4-byte pixel in PixWorld order. Rows of it are handled as uint32_t words read
// little-endian: A << 24 | R << 16 | G << 8 | B.
#pragma once
#include <cstdint>

struct Pixel32 {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 255;  // a new pixel is opaque black
};
static_assert(sizeof(Pixel32) == 4, "a pixel is four bytes");

constexpr uint32_t kOpaqueBlackPixel = 0xFF000000u;

inline uint32_t PixelBlue(uint32_t p) { return p & 255u; }
inline uint32_t PixelGreen(uint32_t p) { return (p >> 8) & 255u; }
inline uint32_t PixelRed(uint32_t p) { return (p >> 16) & 255u; }
inline uint32_t PixelAlpha(uint32_t p) { return p >> 24; }
inline uint32_t MakePixel(uint32_t blue, uint32_t green, uint32_t red, uint32_t alpha)
{
    return blue | green << 8 | red << 16 | alpha << 24;
}

// (77 R + 150 G + 29 B) >> 8: the weights sum to 256, so 0..255.
inline uint32_t PixelLuminance(uint32_t p)
{
    return (77u * PixelRed(p) + 150u * PixelGreen(p) + 29u * PixelBlue(p)) >> 8;
}
