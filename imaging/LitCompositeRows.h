// The row loop of the lit composite, after any shading: each source pixel's alpha is scaled by
// the opacity (and, with a mask row, by the mask pixel's alpha), then the pixel is laid "over"
// the destination pixel. Four pixels at a time; the same bytes as one BlendPixelOver per pixel.
#pragma once
#include "imaging/BlendPixelOver.h"

#include <cstdint>

// opacity is the composite's 16-bit opacity, 255 full; a mask pixel of alpha 255 leaves it as it
// is, any other alpha m makes it (opacity * m) >> 8. Where that is not 255 the source alpha a
// becomes ((opacity * a) >> 8) & 255. mask may be null.
void CompositeOverRow(uint32_t* destination, const uint32_t* source, const uint32_t* mask, int32_t count,
                      uint32_t opacity);

// The opacity a mask pixel leaves, as above; 0 means the pixel draws nothing.
inline int32_t MaskedOpacity(uint32_t opacity, uint32_t maskPixel)
{
    const uint32_t m = maskPixel >> 24;
    return int32_t(m == 255 ? opacity : (opacity * m) >> 8);
}

// One pixel: its alpha scaled by the opacity e (MaskedOpacity's answer where there is a mask),
// then laid over *destination.
inline void CompositeOverPixel(uint32_t* destination, uint32_t pixel, int32_t e)
{
    if (e != 255)
        pixel = (pixel & 0x00FFFFFFu) | ((uint32_t(e * int32_t(pixel >> 24)) >> 8) & 255u) << 24;
    BlendPixelOver(destination, &pixel);
}

// Whether a row read at the same columns as `destination` is written lies left of it in the same
// memory, so that one pixel at a time would read what the pixels before it wrote.
inline bool ReadsAfterWrite(const uint32_t* read, const uint32_t* destination, int32_t count)
{
    const uintptr_t r = reinterpret_cast<uintptr_t>(read);
    const uintptr_t d = reinterpret_cast<uintptr_t>(destination);
    return read != nullptr && r < d && d < r + uintptr_t(count) * 4u;
}
