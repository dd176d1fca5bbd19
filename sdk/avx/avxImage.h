// An image of the AVX host: made and owned by the host; the plug-in asks it for pixel addresses.
#pragma once
#include "sdk/avx/AvxHostLibrary.h"

// Processing rectangle: left, top, right, bottom, all inclusive.
struct avxRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

class avxImage {
public:
    // Address of pixel (x, y) of a plane (0 for 4-byte pixels), or null outside the image.
    uint8_t* GetPixelPtr(int32_t x, int32_t y, int32_t plane)
    {
        return AvxHost().imageGetPixelPtr != nullptr
                   ? static_cast<uint8_t*>(AvxHost().imageGetPixelPtr(this, x, y, plane))
                   : nullptr;
    }
    // Byte step from one pixel to the next in a row.
    int32_t GetPixelDelta(int32_t plane)
    {
        return AvxHost().imageGetPixelDelta != nullptr ? AvxHost().imageGetPixelDelta(this, plane) : 0;
    }

private:
    avxImage() = delete;
};
