/*
 * Draws text in white on a black off-screen GDI bitmap of the image's size, then turns the
 * brightness of each bitmap pixel into alpha in the caller's image. PaintText counts the usable
 * bytes, has GdiSurface set up context, bitmap and font, measures, draws and reads the bits back.
 * Its failure exits come before the copy loop, so a false result leaves the image untouched.
 */
#include "shapes/TextPainter.h"

#include "imaging/PixWorld.h"

#include <algorithm>
#include <cstring>
#include <windows.h>

namespace {

// GDI objects of one paint, released in reverse order whatever happens.
class GdiSurface {
public:
    GdiSurface(int width, int height)
    {
        mDC = CreateCompatibleDC(nullptr);
        if (mDC == nullptr)
            return;
        BITMAPINFO info;
        std::memset(&info, 0, sizeof(info));
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        mBitmap = CreateDIBSection(mDC, &info, DIB_RGB_COLORS, &mBits, nullptr, 0);
        if (mBitmap == nullptr || mBits == nullptr)
            return;
        std::memset(mBits, 0, size_t(width) * size_t(height) * 4);
        mOldBitmap = SelectObject(mDC, mBitmap);
    }
    // Null members mark steps that were not reached. GDI does not delete an object properly while
    // it is selected into a context, so the old font and bitmap go back in first.
    ~GdiSurface()
    {
        if (mOldFont != nullptr)
            SelectObject(mDC, mOldFont);
        if (mFont != nullptr)
            DeleteObject(mFont);
        if (mOldBitmap != nullptr)
            SelectObject(mDC, mOldBitmap);
        if (mBitmap != nullptr)
            DeleteObject(mBitmap);
        if (mDC != nullptr)
            DeleteDC(mDC);
    }
    GdiSurface(const GdiSurface&) = delete;
    GdiSurface& operator=(const GdiSurface&) = delete;

    // mOldBitmap is set last in the constructor, so non-null means that every step before it
    // worked.
    bool IsReady() const { return mOldBitmap != nullptr && mBits != nullptr; }
    bool SelectFont(int cellHeight)
    {
        // A negative height asks for character height without internal leading: an image 480 high
        // gives 60.
        mFont = CreateFontA(-cellHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
        if (mFont == nullptr)
            return false;
        mOldFont = SelectObject(mDC, mFont);
        return mOldFont != nullptr;
    }
    HDC DC() const { return mDC; }
    const uint32_t* Bits() const { return static_cast<const uint32_t*>(mBits); }

private:
    HDC mDC = nullptr;
    HBITMAP mBitmap = nullptr;
    HGDIOBJ mOldBitmap = nullptr;
    HFONT mFont = nullptr;
    HGDIOBJ mOldFont = nullptr;
    void* mBits = nullptr;
};

}  // namespace

bool PaintText(PixWorld& image, const uint8_t* text, int32_t length, uint32_t colour)
{
    if (!image.HasPixels() || text == nullptr || length <= 0)
        return false;
    const int width = image.Width();
    const int height = image.Height();
    if (width <= 0 || height <= 0)
        return false;
    int32_t count = 0;
    const int32_t limit = std::min<int32_t>(length, 0x7FFF);
    // The limit is tested before the byte is read, so text without a NUL is not read past its
    // length.
    while (count < limit && text[count] != 0)
        ++count;
    if (count == 0)
        return false;

    GdiSurface surface(width, height);
    if (!surface.IsReady() || !surface.SelectFont(std::max(8, height / 8)))
        return false;
    HDC dc = surface.DC();
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    const UINT format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
    const char* chars = reinterpret_cast<const char*>(text);
    // Measure the wrapped block first so it can be centred vertically.
    RECT box = {0, 0, width, height};
    if (DrawTextA(dc, chars, count, &box, format | DT_CALCRECT) == 0)
        return false;
    // Text 100 high in an image 480 high runs from 190 to 290; a taller block starts at 0 and
    // loses its lower lines.
    const int blockHeight = std::min<int>(box.bottom - box.top, height);
    RECT place = {0, (height - blockHeight) / 2, width, (height - blockHeight) / 2 + blockHeight};
    if (DrawTextA(dc, chars, count, &place, format) == 0)
        return false;
    // GDI may batch drawing calls; without the flush the bits read below could lack the text.
    GdiFlush();

    // White on black: the brightest channel is the glyph's coverage.
    const uint32_t rgb = colour & 0x00FFFFFFu;
    const uint32_t* bits = surface.Bits();
    for (int y = 0; y < height; ++y) {
        uint32_t* row = image.PixelRow(y);
        // 32-bit rows need no padding, so a row is exactly width pixels long.
        const uint32_t* source = bits + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = source[x];
            const uint32_t coverage = std::max(p & 0xFF, std::max((p >> 8) & 0xFF, (p >> 16) & 0xFF));
            // Replaces the pixel without blending: coverage 0x80 with colour 0xFF112233 stores
            // 0x80112233.
            if (coverage != 0)
                row[x] = (coverage << 24) | rgb;
        }
    }
    return true;
}
