// What the lit composite asks of a light: whether it shades at all, and the shading of one pixel
// at a place of the frame. The lights themselves belong to the shapes, above the imaging core.
#pragma once
#include <cstdint>

class PixelLight {
public:
    virtual ~PixelLight() = default;
    virtual bool Shades() const = 0;
    virtual void ShadePixel(uint32_t* pixel, float row, float column) = 0;
    // `count` pixels of one row from `column` on, each as ShadePixel shades it.
    virtual void ShadePixels(uint32_t* pixels, int count, int row, int column)
    {
        for (int i = 0; i < count; ++i)
            ShadePixel(pixels + i, float(row), float(column + i));
    }
};
