// Holder of a packed DIB read from a .bmp file, a bitmap resource or memory; sources of another
// depth than the one asked for are widened to 32 bits per pixel on the way in.
#pragma once
#include "port/MacTypes.h"
#include <cstddef>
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
    // dibBytes bytes are readable from dib on (header and palette, and the rows after the palette
    // when bits is null); bitsBytes from bits otherwise. Rows shorter than the geometry, or a
    // header that reaches past its bytes, are refused; a palette cut short by its bytes is read as
    // far as it goes.
    bool FromPackedDib(const BITMAPINFOHEADER* dib, size_t dibBytes, const void* bits, size_t bitsBytes,
                       int16_t depth);

    void Lock();
    void Unlock();
    void* GetBits() const;

    // A new 32-bit packed DIB with the source's pixels in the same row order, or null. The bytes
    // readable from source and bits are given as for FromPackedDib; bits null: the rows follow the
    // source's palette.
    static HGLOBAL ExpandTo32(const BITMAPINFOHEADER* source, size_t sourceBytes, const void* bits,
                              size_t bitsBytes);

    // Bytes of rows a header's width, height and bit count need; 0 for a header no loader reads.
    static uint64_t RowBytesNeeded(const BITMAPINFOHEADER* dib);
    // The bytes a packed DIB takes by its own header: biSize, its palette and biSizeImage (the
    // geometry's rows when 0); 0 for a header no loader reads.
    static uint64_t PackedDibBytes(const BITMAPINFOHEADER* dib);
    // Whether FromPackedDib and ExpandTo32 find the header, palette and rows inside the bytes given.
    static bool Fits(const BITMAPINFOHEADER* dib, size_t dibBytes, const void* bits, size_t bitsBytes);

    HGLOBAL dib = nullptr;
    BITMAPINFOHEADER* header = nullptr;
    Rect bounds = {0, 0, 0, 0};
    int32_t pixelCount = 0;

private:
    void Release();
};
