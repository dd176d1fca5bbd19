// Holder of a packed DIB read from a .bmp file, a bitmap resource or memory; sources of another
// depth than the one asked for are widened to 32 bits per pixel on the way in.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>
#include <windows.h>

class XDibImage {
public:
    XDibImage() = default;
    XDibImage(const XDibImage&) = delete;
    XDibImage& operator=(const XDibImage&) = delete;
    ~XDibImage();

    // Each loader first lets go of what the image held; every failure leaves it empty.
    bool FromFile(const char* path, int16_t depth);
    bool FromResource(uint16_t resourceId, int16_t depth);
    bool FromPackedDib(const BITMAPINFOHEADER* dib, const void* bits, int16_t depth);

    void Lock();
    void Unlock();
    void* GetBits() const;

    // A new 32-bit packed DIB with the source's pixels in the same row order, or null.
    // bits null: the rows follow the source's palette.
    static HGLOBAL ExpandTo32(const BITMAPINFOHEADER* source, const void* bits);

    HGLOBAL dib = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    Rect bounds = {0, 0, 0, 0};
    int32_t pixelCount = 0;

private:
    void Release();
};
