/*
 * Puts a finished frame on a device context, either directly or averaged down from a drawing of
 * twice the size. The averaged way draws into an off-screen bitmap, reads its pixels back, reduces
 * each block of four to one and copies the result to the target. When the bitmap, the buffers or
 * the memory context cannot be had, it falls back to the direct way. Both read the job's engine
 * without waiting, so the worker must be idle before either is called.
 */
#include "vector3d/ScreenOutput.h"

#include "sdk/max/MaxDebug.h"
#include "vector3d/EnginePasses.h"
#include "vector3d/ScreenDevice.h"

#include <new>
#include <vector>

namespace {

void PaintWhite(HDC dc, int32_t left, int32_t top, int32_t width, int32_t height)
{
    RECT r{left, top, left + width, top + height};
    // FillRect leaves out the right and bottom edges, so exactly width by height pixels are
    // painted.
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void DescribeBottomUp(BITMAPINFO& info, int32_t width, int32_t height)
{
    ZeroMemory(&info, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A positive height means that the first row in memory is the bottom one. At 32 bits a pixel
    // the rows need no padding, so they can be indexed as plain arrays.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = 0;
    info.bmiHeader.biXPelsPerMeter = 42;
    info.bmiHeader.biYPelsPerMeter = 42;
}

}  // namespace

void AverageBlocks(const uint32_t* source, int32_t width, int32_t height, uint32_t* result)
{
    const size_t stride = size_t(width) * 2;
    for (int32_t y = 0; y < height; ++y) {
        // For width 3 the stride is 6; result row 1 reads source rows starting at 12 and 18, and x
        // = 2 takes columns 4 and 5 of each.
        const uint32_t* row0 = source + size_t(y) * 2 * stride;
        const uint32_t* row1 = row0 + stride;
        uint32_t* out = result + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t a = row0[2 * x], b = row0[2 * x + 1], c = row1[2 * x], d = row1[2 * x + 1];
            // The sum times 0.25, truncated, is the sum shifted right by two.
            const uint32_t red = (((a >> 16) & 255u) + ((b >> 16) & 255u) + ((c >> 16) & 255u) + ((d >> 16) & 255u)) >> 2;
            const uint32_t green = (((a >> 8) & 255u) + ((b >> 8) & 255u) + ((c >> 8) & 255u) + ((d >> 8) & 255u)) >> 2;
            const uint32_t blue = ((a & 255u) + (b & 255u) + (c & 255u) + (d & 255u)) >> 2;
            out[x] = (red << 16) | (green << 8) | blue;
        }
    }
}

bool DrawDirect(RenderJob& job, HDC targetDc, const RECT& frameRect, uint32_t passMask)
{
    const int32_t w = frameRect.right - frameRect.left;
    const int32_t h = frameRect.bottom - frameRect.top;
    PaintWhite(targetDc, frameRect.left, frameRect.top, w, h);
    ScreenDevice device(targetDc, w >> 1, h >> 1, 1.0f);
    try {
        return DrawResults(job.engine, device, passMask, job.progress);
    } catch (int code) {
        // 99 is the integer the engine throws when memory runs out; it becomes a plain false, as
        // std::bad_alloc does, and other codes go on to the caller.
        if (code != 99)
            throw;
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool DrawSupersampled(RenderJob& job, HDC targetDc, const RECT& frameRect, uint32_t passMask)
{
    const int32_t w = frameRect.right - frameRect.left;
    const int32_t h = frameRect.bottom - frameRect.top;
    if (w <= 0 || h <= 0)
        return true;
    const int32_t W = 2 * w;
    const int32_t H = 2 * h;

    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, W, H);
    ReleaseDC(nullptr, screen);
    if (bitmap == nullptr) {
        DebugPrint("errcode %x\n", unsigned(GetLastError()));
        // Nothing to draw into: the frame is drawn without averaging instead.
        return DrawDirect(job, targetDc, frameRect, passMask);
    }
    std::vector<uint32_t> big, small;
    try {
        // Both buffers are obtained before any drawing. A frame of 1000 by 500 needs 8,000,000
        // bytes here and 2,000,000 for the result.
        big.resize(size_t(W) * size_t(H));
        small.resize(size_t(w) * size_t(h));
    } catch (const std::bad_alloc&) {
        DeleteObject(bitmap);
        return DrawDirect(job, targetDc, frameRect, passMask);
    }
    // Released on every way out, also when drawing throws.
    struct OffScreen {
        HDC memory;
        HBITMAP bitmap;
        HGDIOBJ previous;
        ~OffScreen()
        {
            // The bitmap has to leave the context before it can be deleted. Without a context it
            // is still deleted below.
            if (memory != nullptr) {
                if (previous != nullptr)
                    SelectObject(memory, previous);
                DeleteDC(memory);
            }
            // Cleared so that the code printed below does not come from an earlier call.
            SetLastError(0);
            DeleteObject(bitmap);
            DebugPrint("deleting hbm: errcode %x\n", unsigned(GetLastError()));
        }
    } off{CreateCompatibleDC(targetDc), bitmap, nullptr};
    if (off.memory == nullptr)
        return DrawDirect(job, targetDc, frameRect, passMask);
    off.previous = SelectObject(off.memory, bitmap);
    PaintWhite(off.memory, 0, 0, W, H);

    BITMAPINFO info;
    DescribeBottomUp(info, W, H);
    {
        // The inner block ends the device, and with it its brush, while the memory context still
        // exists. Scale 2 keeps half pixels: x = 10.5 lands 21 columns from the centre.
        ScreenDevice device(off.memory, W / 2, H / 2, 2.0f);
        DrawResults(job.engine, device, passMask, job.progress);
    }
    // GDI may batch drawing calls; they must be carried out before the pixels are read.
    GdiFlush();
    // GetDIBits requires that the bitmap is not selected into a context. Clearing `previous` keeps
    // the destructor from selecting it again.
    SelectObject(off.memory, off.previous);
    off.previous = nullptr;
    GetDIBits(off.memory, bitmap, 0, UINT(H), big.data(), &info, DIB_RGB_COLORS);

    // Source and result are both stored bottom row first, so rows pair up without a flip.
    AverageBlocks(big.data(), w, h, small.data());
    DescribeBottomUp(info, w, h);
    SetDIBitsToDevice(targetDc, frameRect.left, frameRect.top, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), small.data(),
                      &info, DIB_RGB_COLORS);
    return true;
}
