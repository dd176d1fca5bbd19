// Row access and area sampling of a PixWorld in 16.16 fixed point, shared by the polygon mapping
// and the other samplers of the shape renderers.
#pragma once
#include <cstdint>
#include <cstring>

class PixWorld;

// One row of an image: its first pixel, the signed byte distance to the next row down and the
// width in pixels.
struct PixRow {
    uint8_t* address;
    int16_t step;
    int16_t width;
};

// Row `row` (0 = the picture's top row) whatever order the buffer keeps its rows in. The caller
// keeps 0 <= row < height.
PixRow& GetPixRowAddress(const PixWorld& world, PixRow* out, int16_t row);

// Float to 16.16 rounded to nearest (ties to even), modulo 2^32, the way the drawing code converts.
// Inline: the distorter converts four corners a pixel.
inline int32_t FloatToFixed16(double value)
{
    // At 1.5 x 2^36 the last mantissa bit is 2^-16: the sum holds value rounded to 1/65536 in its
    // low 32 bits.
    const double shifted = value + 103079215104.0;
    uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return int32_t(uint32_t(bits));
}

// Area average of the source rectangle (all 16.16) starting at `rows`; 256/255 of the exact
// average, limited to 255 per channel. Returns out.
uint32_t* ResampleSpanFixed(uint32_t* out, const PixRow& rows, int32_t hStart, int32_t hSpan, int32_t vStart,
                            int32_t vSpan);

// Area average of the source over the bounding box of four {v, h} points (v then h for each).
uint32_t* MapQuadToWorld(uint32_t* out, const PixWorld& source, const float points[8]);
