// Offscreen graphics world: a 32-bit pixel buffer in a locked movable global block, or a view over
// pixels that belong to somebody else (a host's frame).
#pragma once
#include "port/MacTypes.h"
#include <cstddef>
#include <cstdint>
#include <windows.h>

// What GetPixMap hands out: the three fields a blit or a pixel loop needs.
struct XPixMap {
    void* baseAddr;
    int16_t rowBytes;
    Rect bounds;
};

class XGWorld {
public:
    // Largest width whose row of 4-byte pixels still fits the int16 row step.
    static constexpr int kMaxWidth = 0x7FFF / 4;

    XGWorld();
    explicit XGWorld(const Rect* rect);                             // owning; null leaves it empty
    XGWorld(int width, int height, int rowBytes, void* base);        // over foreign pixels
    XGWorld(const XGWorld& other);                                   // shares, never owns
    virtual ~XGWorld();
    XGWorld& operator=(const XGWorld& other);

    // New bounds; keeps the pixels when only the origin moves. False when allocation failed,
    // in which case the world is left as it was before the call.
    bool UpdateGWorld(const Rect* rect);
    // Owns a block for the rectangle (bottom-up when bottom > top). Throws LException on failure.
    void AllocatePixels(const Rect* rect);
    void NormalizeBounds();
    void DisposePixels();
    // Lays the world over base; height < 0 means the rows are stored bottom-up.
    void SetPixels(int width, int height, int rowBytes, void* base);
    bool GetPixMap(XPixMap* out) const;
    // Stretches the whole world into destination of the DC.
    void BlitToDC(HDC dc, const Rect* destination) const;

    // Geometry and row addressing (row 0 is the top of the picture in either row order).
    int Width() const { return bounds.right - bounds.left; }
    int Height() const { return bounds.bottom - bounds.top; }
    bool HasPixels() const { return pixels != nullptr; }
    // Signed distance in bytes from picture row y to row y + 1.
    ptrdiff_t RowStep() const { return bottomUp ? -ptrdiff_t(rowBytes) : ptrdiff_t(rowBytes); }
    uint8_t* RowBase(int y) const
    {
        ptrdiff_t memRow = bottomUp ? ptrdiff_t(Height() - 1 - y) : ptrdiff_t(y);
        return pixels + memRow * rowBytes;
    }

    // Fields in this order; worker jobs work on header copies that share the pixels.
    uint8_t bottomUp;
    uint8_t* pixels;
    int16_t rowBytes;
    Rect bounds;
    uint8_t ownsPixels;

private:
    void MakeEmpty();
};

// Test seam: every pixel block allocated from now on starts with each byte set to `value` (0..255),
// as a poisoned allocator would leave it, so that a pixel read before it is written shows; -1 leaves
// new blocks as the system gives them.
void SetNewPixelFillForTest(int value);
