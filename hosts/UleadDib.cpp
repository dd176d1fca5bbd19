/*
 * Converts between packed DIBs and the engine's 32-bit images. Every conversion first passes the
 * header through DibSize, which fixes the width and height the loops then use. Reading copies
 * straight into a target whose bounds match the frame, and otherwise goes through a temporary
 * image that is drawn scaled into the target. Writing has no scaling path and insists on equal
 * sizes.
 */
#include "hosts/UleadDib.h"

#include "engine/EngineConstants.h"
#include "base/Host.h"
#include "imaging/FloatPoint.h"

#include <cstring>
#include <new>

namespace {

const int32_t kHeaderBytes = 40;
// More palette than any 8-bit DIB holds marks a header that is not one.
const uint32_t kMaxPaletteEntries = 256;

// The size a DIB header describes; false for one the engine cannot take.
bool DibSize(const BITMAPINFOHEADER* header, int* width, int* height)
{
    // The signed cast also turns away sizes of 0x80000000 and above, which become negative.
    if (header == nullptr || int32_t(header->biSize) < kHeaderBytes)
        return false;
    // The checks below see the truncated values. A height of -60, the mark of a top-down DIB,
    // stays negative and is refused.
    const int16_t w = int16_t(header->biWidth);
    const int16_t h = int16_t(header->biHeight);
    if (w <= 0 || h <= 0 || w > XGWorld::kMaxWidth)
        return false;
    *width = w;
    *height = h;
    return true;
}

// The corners run clockwise from the top left, vertical coordinate first. Source and target quads
// must use the same order, since DrawPolygon is given them as matching pairs.
void Corners(const Rect& r, FloatPoint* q)
{
    q[0] = {float(r.top), float(r.left)};
    q[1] = {float(r.top), float(r.right)};
    q[2] = {float(r.bottom), float(r.right)};
    q[3] = {float(r.bottom), float(r.left)};
}

void FillFromDib(PixWorld& image, const BITMAPINFOHEADER* header, const uint8_t* bits, int width, int height)
{
    if (header->biBitCount != 24) {
        image.FillRect(image.bounds, ColorBlack);
        return;
    }
    // Rounds a row up to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
    const int32_t rowBytes = ((width * 3 + 3) / 4) * 4;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = bits + ptrdiff_t(height - 1 - y) * rowBytes;  // the DIB's bottom row first
        uint32_t* out = image.PixelRow(y);
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    }
}

}  // namespace

const void* UleadPackedDibBits(const BITMAPINFOHEADER* header)
{
    int width = 0, height = 0;
    if (!DibSize(header, &width, &height) || header->biClrUsed > kMaxPaletteEntries)
        return nullptr;
    // Palette entries are 4 bytes each, so a 40-byte header with 256 of them puts the pixels at
    // byte 1064.
    return reinterpret_cast<const uint8_t*>(header) + header->biSize + header->biClrUsed * 4;
}

int16_t UleadDibToImage(Host* host, const BITMAPINFOHEADER* header, const void* bits, PixWorld* target)
{
    int width = 0, height = 0;
    if (target == nullptr || bits == nullptr || !DibSize(header, &width, &height) || !target->HasPixels())
        return paramErr;
    const Rect frame = {0, 0, int16_t(height), int16_t(width)};
    const Rect& b = target->bounds;
    // The position counts as well as the size: an equally large target that does not start at 0, 0
    // takes the drawing path.
    const bool sameBounds = b.top == frame.top && b.left == frame.left && b.bottom == frame.bottom && b.right == frame.right;
    if (sameBounds) {
        FillFromDib(*target, header, static_cast<const uint8_t*>(bits), width, height);
        return noErr;
    }
    PixWorld temporary;
    if (!temporary.SetBounds(frame))
        return memFullErr;
    FillFromDib(temporary, header, static_cast<const uint8_t*>(bits), width, height);
    FloatPoint from[4], to[4];
    Corners(temporary.bounds, from);
    Corners(target->bounds, to);
    target->DrawPolygon(host, &temporary, from, to, 255, 0, 0, false, ColorBlack, nullptr, nullptr, 2);
    return noErr;
}

PixWorld* UleadNewImageFromDib(Host* host, const BITMAPINFOHEADER* header, const void* bits)
{
    int width = 0, height = 0;
    if (!DibSize(header, &width, &height))
        return nullptr;
    const Rect frame = {0, 0, int16_t(height), int16_t(width)};
    PixWorld* image = new (std::nothrow) PixWorld();
    if (image == nullptr)
        return nullptr;
    // The new image has exactly the frame's bounds, so the conversion copies without scaling. Any
    // failure deletes it here; on success the caller owns it.
    if (!image->SetBounds(frame) || UleadDibToImage(host, header, bits, image) != noErr) {
        delete image;
        return nullptr;
    }
    return image;
}

int16_t UleadImageToDib(const PixWorld* image, BITMAPINFOHEADER* header, void* bits)
{
    int width = 0, height = 0;
    // All conditions are tested before the first write, which is what keeps a refused DIB
    // untouched.
    if (image == nullptr || bits == nullptr || !image->HasPixels() || !DibSize(header, &width, &height) ||
        width != image->Width() || height != image->Height() || header->biBitCount != 24)
        return paramErr;
    const int32_t rowBytes = ((width * 3 + 3) / 4) * 4;
    uint8_t* base = static_cast<uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = base + ptrdiff_t(height - 1 - y) * rowBytes;
        const uint32_t* in = image->PixelRow(y);
        for (int x = 0; x < width; ++x, out += 3) {
            out[0] = uint8_t(in[x]);
            out[1] = uint8_t(in[x] >> 8);
            out[2] = uint8_t(in[x] >> 16);
        }
        // After the pixel loop out stands at the row's padding: 1 byte for width 5, none for width
        // 4.
        std::memset(out, 0, size_t(rowBytes - width * 3));
    }
    return noErr;
}
