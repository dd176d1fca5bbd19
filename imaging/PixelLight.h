// What the lit composite asks of a light: whether it shades at all, and the shading of one pixel
// at a place of the frame. The lights themselves belong to the shapes, above the imaging core.
#pragma once
#include <cstdint>

class PixelLight {
public:
    virtual ~PixelLight() = default;
    virtual bool Shades() const = 0;
    virtual void ShadePixel(uint32_t* pixel, float row, float column) = 0;
};
