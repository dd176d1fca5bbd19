/*
 * Manages a 32-bit pixel buffer that is either an own global block, kept locked while in use, or a
 * view over memory owned elsewhere. The handle is not stored: GlobalHandle recovers it from the
 * locked pointer when the block is resized or freed. ownsPixels decides whether DisposePixels
 * frees anything. The direction of the given rectangle picks the row order, and NormalizeBounds
 * then makes the bounds positive.
 */
#include "port/XGWorld.h"
#include "port/LException.h"
#include "port/ErrorBox.h"
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <utility>

namespace {

std::atomic<int> gNewPixelFill{-1};

// A Win32 failure is shown with the system's text and thrown with its number; none at all is 'nilP'.
[[noreturn]] void FailWithLastError(DWORD error)
{
    if (error != 0) {
        ShowApiError(int32_t(error));
        throw LException(int32_t(error));
    }
    throw LException('nilP');
}

} // namespace

void SetNewPixelFillForTest(int value)
{
    // A value outside 0..255, such as 256, turns the fill off as -1 does.
    gNewPixelFill = value >= 0 && value <= 255 ? value : -1;
}

XGWorld::XGWorld()
{
    MakeEmpty();
}

XGWorld::XGWorld(const Rect* rect)
{
    MakeEmpty();
    AllocatePixels(rect);
}

XGWorld::XGWorld(int width, int height, int rowBytes, void* base)
{
    // The fields have no initial values, and SetPixels reads pixels and ownsPixels, so they must
    // be cleared first.
    MakeEmpty();
    SetPixels(width, height, rowBytes, base);
}

// The copy never frees the block, so the owner has to outlive it.
XGWorld::XGWorld(const XGWorld& other)
    : bottomUp(other.bottomUp), pixels(other.pixels), rowBytes(other.rowBytes), bounds(other.bounds), ownsPixels(0)
{
}

XGWorld::~XGWorld()
{
    DisposePixels();
}

XGWorld& XGWorld::operator=(const XGWorld& other)
{
    if (this == &other)
        return *this;
    // Taking the header of a copy of our own block must not orphan the block.
    uint8_t keepOwnership = 0;
    // With different pixels, an own block is freed before the header is overwritten; afterwards
    // its address would be lost.
    if (pixels != other.pixels)
        DisposePixels();
    else
        keepOwnership = ownsPixels;
    bottomUp = other.bottomUp;
    pixels = other.pixels;
    rowBytes = other.rowBytes;
    bounds = other.bounds;
    ownsPixels = keepOwnership;
    return *this;
}

void XGWorld::MakeEmpty()
{
    bottomUp = 1;
    pixels = nullptr;
    rowBytes = 0;
    bounds = Rect{0, 0, 0, 0};
    ownsPixels = 0;
}

bool XGWorld::UpdateGWorld(const Rect* rect)
{
    if (rect == nullptr)
        return false;
    int newWidth = rect->right - rect->left;
    int newHeight = std::abs(rect->bottom - rect->top);
    // The same size keeps the block even if top and bottom changed places; only the bounds and the
    // row order are taken over.
    if (pixels != nullptr && newWidth == Width() && newHeight == Height()) {
        bounds = *rect;
        // Read from the caller's rectangle, because NormalizeBounds swaps the edges and loses the
        // direction.
        bottomUp = rect->bottom > rect->top ? 1 : 0;
        NormalizeBounds();
        return true;
    }
    try {
        AllocatePixels(rect);
        return true;
    } catch (...) {
        return false;
    }
}

void XGWorld::AllocatePixels(const Rect* rect)
{
    if (rect == nullptr)
        return;
    int width = rect->right - rect->left;
    // The row step is an int16: a wider world cannot be addressed, and a reversed one is not supported.
    if (width < 0 || width > kMaxWidth)
        throw LException(paramErr);
    // Foreign pixels are forgotten here, so the resizing branch below only meets a block of our
    // own.
    if (!ownsPixels)
        DisposePixels();

    const int16_t newRowBytes = int16_t(width * 4);
    const uint8_t newBottomUp = rect->bottom > rect->top ? 1 : 0;
    // 100 by 50 pixels take 400 * 50 = 20000 bytes. Even the largest case, 65535 rows of 32764
    // bytes, stays within an int32.
    SIZE_T size = SIZE_T(std::abs(int32_t(rect->bottom - rect->top)) * int32_t(newRowBytes));
    // A zero-byte movable block cannot be locked; an empty rectangle still gets a usable world.
    if (size < 4)
        size = 4;

    // Cleared so that FailWithLastError cannot report an older, unrelated error.
    SetLastError(0);
    if (pixels == nullptr) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        if (block == nullptr)
            FailWithLastError(GetLastError());
        void* locked = GlobalLock(block);
        if (locked == nullptr) {
            // Read before GlobalFree, which may change it.
            DWORD error = GetLastError();
            GlobalFree(block);
            FailWithLastError(error);
        }
        pixels = static_cast<uint8_t*>(locked);
        const int fill = gNewPixelFill.load();
        if (fill >= 0)
            std::memset(pixels, fill, size);
    } else {
        HGLOBAL block = GlobalHandle(pixels);
        // Unlocked so that the block may move while it is resized; the old address is invalid from
        // here on.
        GlobalUnlock(block);
        pixels = nullptr;
        HGLOBAL grown = GlobalReAlloc(block, size, GMEM_MOVEABLE);
        if (grown == nullptr) {
            DWORD error = GetLastError();
            // The old block is untouched and still described by the old geometry.
            pixels = static_cast<uint8_t*>(GlobalLock(block));
            if (pixels == nullptr) {
                GlobalFree(block);
                MakeEmpty();
            }
            FailWithLastError(error);
        }
        void* locked = GlobalLock(grown);
        if (locked == nullptr) {
            DWORD error = GetLastError();
            GlobalFree(grown);
            MakeEmpty();
            FailWithLastError(error);
        }
        pixels = static_cast<uint8_t*>(locked);
    }
    // The geometry changes only after the block is locked, so header and memory agree.
    bounds = *rect;
    rowBytes = newRowBytes;
    bottomUp = newBottomUp;
    ownsPixels = 1;
    NormalizeBounds();
}

void XGWorld::NormalizeBounds()
{
    if (bounds.top > bounds.bottom)
        std::swap(bounds.top, bounds.bottom);
    if (bounds.left > bounds.right)
        std::swap(bounds.left, bounds.right);
}

void XGWorld::DisposePixels()
{
    if (ownsPixels && pixels != nullptr) {
        HGLOBAL block = GlobalHandle(pixels);
        if (block != nullptr) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
    }
    // Runs for foreign pixels too, and makes a second call harmless.
    MakeEmpty();
}

void XGWorld::SetPixels(int width, int height, int step, void* base)
{
    if (step < INT16_MIN || step > INT16_MAX)
        throw LException(paramErr);
    // Laying the world over its present base keeps the block and its ownership; any other base
    // first gives up the old pixels.
    if (base != pixels)
        DisposePixels();
    pixels = static_cast<uint8_t*>(base);
    rowBytes = int16_t(step);
    // A height of -480 gives bounds 480 high with bottomUp set.
    bounds = Rect{0, 0, int16_t(height < 0 ? -height : height), int16_t(width)};
    bottomUp = height < 0 ? 1 : 0;
}

bool XGWorld::GetPixMap(XPixMap* out) const
{
    out->baseAddr = pixels;
    out->rowBytes = rowBytes;
    out->bounds = bounds;
    return pixels != nullptr;
}

void XGWorld::BlitToDC(HDC dc, const Rect* destination) const
{
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = Width();
    // A positive height tells GDI that the first row in memory is the bottom one.
    header.biHeight = bottomUp ? Height() : -Height();
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;

    int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    SetLastError(0);
    int result = StretchDIBits(dc, destination->left, destination->top, destination->right - destination->left,
                               destination->bottom - destination->top, 0, 0, Width(), Height(), pixels,
                               reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
    // Read before the stretch mode is put back, as that call could change it.
    DWORD error = GetLastError();
    SetStretchBltMode(dc, oldMode);
    if (result == int(GDI_ERROR) && error != 0)
        throw LException('asrt');
}
