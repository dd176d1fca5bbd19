// A 32-bit top-down DIB section to draw into through a port's offscreen bracket, with its pixels
// readable as COLORREFs (red in the low byte) once GDI has flushed.
#pragma once
#include <windows.h>
#include <cstdint>

class DibSurface {
public:
    DibSurface(int width, int height, COLORREF fill = RGB(0x11, 0x22, 0x33)) : mWidth(width), mHeight(height)
    {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        mBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        mBits = static_cast<uint32_t*>(bits);
        for (int i = 0; mBits != nullptr && i < width * height; ++i)
            mBits[i] = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
    }
    ~DibSurface()
    {
        if (mBitmap != nullptr)
            DeleteObject(mBitmap);
    }
    DibSurface(const DibSurface&) = delete;
    DibSurface& operator=(const DibSurface&) = delete;

    HBITMAP Bitmap() const { return mBitmap; }
    // Outside the surface: CLR_INVALID.
    COLORREF Pixel(int x, int y) const
    {
        GdiFlush();
        if (mBits == nullptr || x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return CLR_INVALID;
        const uint32_t p = mBits[y * mWidth + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }

private:
    int mWidth;
    int mHeight;
    HBITMAP mBitmap = nullptr;
    uint32_t* mBits = nullptr;
};
