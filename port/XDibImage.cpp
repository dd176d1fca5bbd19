/*
 * Holds one bitmap as a packed DIB in global memory, filled from a file, a bitmap resource or
 * bytes in memory. Each loader first lets go of the old block, then puts the new one in dib and
 * calls Lock; a header that is still null afterwards means the load failed. File and memory
 * sources of another depth than the one asked for go through ExpandTo32, while DIBFromBitmap is
 * given the depth for resources. Locate checks a source's header against the byte counts before
 * its palette or rows are copied or expanded.
 */
#include "port/XDibImage.h"
#include "port/DibFile.h"
#include "port/MemoryHandles.h"
#include <algorithm>
#include <cstring>

namespace {

// Palette entries a packed DIB holds: biClrUsed, or the full table when that is 0 at 8 bits or fewer.
uint32_t PaletteCount(const BITMAPINFOHEADER* dib)
{
    if (dib->biClrUsed != 0)
        return dib->biClrUsed;
    // A 4-bit DIB with biClrUsed 0 has 16 entries and a 24-bit one has none, but a stated
    // biClrUsed counts at every depth.
    return dib->biBitCount <= 8 ? (1u << dib->biBitCount) : 0;
}

// Header checks for DIBs handed in from memory; the file reader has already checked its own.
bool UsableHeader(const BITMAPINFOHEADER* dib)
{
    const int bits = dib->biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return false;
    if (dib->biSize < sizeof(BITMAPINFOHEADER) || dib->biCompression != BI_RGB)
        return false;
    // Both sizes must fit the int16_t fields of bounds. A negative height, which marks rows stored
    // top down, is let through to -32767.
    if (dib->biWidth <= 0 || dib->biWidth > 0x7FFF || dib->biHeight == 0 || dib->biHeight > 0x7FFF ||
        dib->biHeight < -0x7FFF)
        return false;
    // Up to 8 bits a palette may not exceed what an index can reach: 2, 16 or 256 entries. Testing
    // the depth first also keeps 32 from being used as a shift.
    return bits > 8 || dib->biClrUsed <= (1u << bits);
}

// Where a packed DIB's palette and rows lie inside the bytes handed in.
struct DibLayout {
    const uint8_t* palette;
    uint32_t colours;  // entries that can be read
    const uint8_t* rows;
};

// False when the header is unusable, reaches past its bytes, or the rows are shorter than the
// geometry needs.
bool Locate(const BITMAPINFOHEADER* dib, size_t dibBytes, const void* bits, size_t bitsBytes, DibLayout& out)
{
    // The order matters: the length is checked before a field is read, and biSize against dibBytes
    // before the subtraction below, which could otherwise wrap.
    if (dib == nullptr || dibBytes < sizeof(BITMAPINFOHEADER) || !UsableHeader(dib) || dib->biSize > dibBytes)
        return false;
    const size_t afterHeader = dibBytes - dib->biSize;
    // Held in 64 bits because biClrUsed has no limit above 8 bits: 0x40000000 entries times 4
    // would be 0 in 32 bits and pass the test below.
    const uint64_t colours = PaletteCount(dib);
    out.palette = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
    size_t rowBytes = bitsBytes;
    if (bits == nullptr) {
        // The rows follow the whole palette, so the palette must be whole.
        if (colours * 4 > afterHeader)
            return false;
        out.colours = uint32_t(colours);
        out.rows = out.palette + colours * 4;
        rowBytes = afterHeader - size_t(colours) * 4;
    } else {
        out.colours = uint32_t(std::min<uint64_t>(colours, afterHeader / 4));
        out.rows = static_cast<const uint8_t*>(bits);
    }
    return rowBytes >= XDibImage::RowBytesNeeded(dib);
}

} // namespace

uint64_t XDibImage::PackedDibBytes(const BITMAPINFOHEADER* dib)
{
    const uint64_t rows = RowBytesNeeded(dib);
    if (rows == 0)
        return 0;
    // A stated biSizeImage goes before the geometry. An 8-bit DIB of 16 by 2 pixels with biClrUsed
    // and biSizeImage both 0 takes 40 + 256 * 4 + 32 = 1096 bytes.
    return uint64_t(dib->biSize) + uint64_t(PaletteCount(dib)) * 4 + (dib->biSizeImage != 0 ? dib->biSizeImage : rows);
}

bool XDibImage::Fits(const BITMAPINFOHEADER* dib, size_t dibBytes, const void* bits, size_t bitsBytes)
{
    DibLayout layout;
    return Locate(dib, dibBytes, bits, bitsBytes, layout);
}

uint64_t XDibImage::RowBytesNeeded(const BITMAPINFOHEADER* dib)
{
    if (dib == nullptr || !UsableHeader(dib))
        return 0;
    const uint64_t rows = uint64_t(dib->biHeight < 0 ? -int64_t(dib->biHeight) : int64_t(dib->biHeight));
    // The largest geometry let through, 32767 by 32767 at 32 bits, needs 4,294,705,156 bytes, just
    // within the uint32_t that FromPackedDib narrows this to.
    return uint64_t(DibRowSize(dib->biBitCount, dib->biWidth)) * rows;
}

XDibImage::~XDibImage()
{
    Release();
}

void XDibImage::Release()
{
    Unlock();
    if (dib != nullptr)
        GlobalFree(dib);
    dib = nullptr;
    bounds = Rect{0, 0, 0, 0};
}

void XDibImage::Lock()
{
    // A locked image is left alone, so the block carries one lock from here and a single Unlock
    // undoes it.
    if (dib == nullptr || header != nullptr)
        return;
    header = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
    if (header == nullptr) {
        GlobalFree(dib);
        dib = nullptr;
        return;
    }
    bounds = Rect{0, 0, int16_t(header->biHeight), int16_t(header->biWidth)};
    pixelCount = header->biWidth * header->biHeight;
}

void XDibImage::Unlock()
{
    if (header == nullptr)
        return;
    GlobalUnlock(dib);
    header = nullptr;
    pixelCount = 0;
}

void* XDibImage::GetBits() const
{
    if (header == nullptr)
        return nullptr;
    // The pointer holds only while the image is locked. The palette's length comes from biClrUsed
    // alone: with a 40-byte header and 256 entries the rows start at byte 1064.
    return reinterpret_cast<uint8_t*>(header) + header->biSize + header->biClrUsed * 4;
}

bool XDibImage::FromFile(const char* path, int16_t depth)
{
    Release();
    HGLOBAL file = ReadDIBFile(path);
    if (file == nullptr)
        return false;
    const BITMAPINFOHEADER* source = static_cast<const BITMAPINFOHEADER*>(GlobalLock(file));
    if (source == nullptr) {
        GlobalFree(file);
        return false;
    }
    if (source->biBitCount == depth) {
        GlobalUnlock(file);
        dib = file;
    } else {
        // A mismatch gives 32 bits whatever depth was asked for. Null bits mean that the rows
        // follow the palette in the same block.
        dib = ExpandTo32(source, GlobalSize(file), nullptr, 0);
        GlobalUnlock(file);
        GlobalFree(file);
    }
    Lock();
    return header != nullptr;
}

bool XDibImage::FromResource(uint16_t resourceId, int16_t depth)
{
    Release();
    HBITMAP bitmap = LoadBitmapA(GetResourceModule(), MAKEINTRESOURCEA(resourceId));
    if (bitmap == nullptr)
        return false;
    dib = DIBFromBitmap(bitmap, BI_RGB, WORD(depth), nullptr, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    Lock();
    return header != nullptr;
}

bool XDibImage::FromPackedDib(const BITMAPINFOHEADER* source, size_t sourceBytes, const void* bits, size_t bitsBytes,
                              int16_t depth)
{
    // The old block is freed before the source is read, so the source must not lie inside it, and
    // a rejected source leaves the image empty.
    Release();
    DibLayout layout;
    if (!Locate(source, sourceBytes, bits, bitsBytes, layout))
        return false;
    if (source->biBitCount != depth) {
        dib = ExpandTo32(source, sourceBytes, bits, bitsBytes);
        Lock();
        return header != nullptr;
    }
    dib = AllocDIBHeader(depth, source->biWidth, source->biHeight);
    Lock();
    if (header == nullptr)
        return false;
    // A copy keeps the source's own colours, not the default table of a new block.
    uint8_t* palette = reinterpret_cast<uint8_t*>(header) + header->biSize;
    std::memcpy(palette, layout.palette, std::min(layout.colours, uint32_t(header->biClrUsed)) * 4);

    // The rows were found to hold the whole geometry, which is the new block's room.
    const uint32_t room = uint32_t(RowBytesNeeded(source));
    const uint32_t stated = source->biSizeImage != 0 ? source->biSizeImage : room;
    // With room for 32 bytes, a stated 24 copies 24 and zeroes 8, and a stated 40 is cut to 32.
    const uint32_t count = std::min(stated, room);
    uint8_t* out = static_cast<uint8_t*>(GetBits());
    std::memcpy(out, layout.rows, count);
    std::memset(out + count, 0, room - count);
    return true;
}

HGLOBAL XDibImage::ExpandTo32(const BITMAPINFOHEADER* source, size_t sourceBytes, const void* bits, size_t bitsBytes)
{
    DibLayout layout;
    if (!Locate(source, sourceBytes, bits, bitsBytes, layout))
        return nullptr;
    const int bpp = source->biBitCount;
    const int32_t width = source->biWidth;
    const uint32_t rows = uint32_t(source->biHeight < 0 ? -source->biHeight : source->biHeight);
    // The height keeps its sign and rows are written in stored order, so a top-down source stays
    // top down.
    HGLOBAL block = AllocDIBHeader(32, width, source->biHeight);
    if (block == nullptr)
        return nullptr;
    uint8_t* out = static_cast<uint8_t*>(GlobalLock(block));
    if (out == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    const uint8_t* palette = layout.palette;
    const uint32_t colours = layout.colours;
    const uint8_t* in = layout.rows;
    const uint32_t sourceRow = DibRowSize(bpp, width);
    // A 32-bit block is taken to have no palette, so its rows start right after the header. At 4
    // bytes a pixel they need no padding, while the source advances by sourceRow.
    uint8_t* dst = out + sizeof(BITMAPINFOHEADER);

    // Indices beyond a short palette read as all four bytes 0.
    auto entry = [&](uint32_t index, uint8_t* pixel) {
        if (index < colours)
            std::memcpy(pixel, palette + index * 4, 4);
        else
            std::memset(pixel, 0, 4);
    };

    for (uint32_t r = 0; r < rows; ++r, in += sourceRow) {
        const uint8_t* s = in;
        uint8_t* d = dst;
        switch (bpp) {
        case 1:
        case 4: {
            // The leftmost pixel sits in the high bits. For 4 bits and byte 0x3A, shift 4 gives
            // index 3 and shift 0 gives 10; then the shift turns negative and the next byte starts
            // at 4 again.
            const uint32_t mask = (1u << bpp) - 1;
            int shift = 8 - bpp;
            for (int32_t x = 0; x < width; ++x, d += 4) {
                entry((*s >> shift) & mask, d);
                shift -= bpp;
                if (shift < 0) {
                    shift = 8 - bpp;
                    ++s;
                }
            }
            break;
        }
        case 8:
            for (int32_t x = 0; x < width; ++x, d += 4)
                entry(s[x], d);
            break;
        case 16:
            for (int32_t x = 0; x < width; ++x, d += 4, s += 2) {
                const uint32_t v = uint32_t(s[0]) | (uint32_t(s[1]) << 8);
                const uint32_t red = (v >> 10) & 31, green = (v >> 5) & 31, blue = v & 31;
                // Repeating the top bits in the low three stretches 5 bits over the full range: 31
                // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132, where a bare shift would
                // stop at 248.
                d[0] = uint8_t((blue << 3) | (blue >> 2));
                d[1] = uint8_t((green << 3) | (green >> 2));
                d[2] = uint8_t((red << 3) | (red >> 2));
                d[3] = 0;
            }
            break;
        case 24:
            for (int32_t x = 0; x < width; ++x, d += 4, s += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
                d[3] = 0;
            }
            break;
        case 32:
            // Already 32 bits: the rows are taken as they are, fourth byte included.
            std::memcpy(d, s, size_t(width) * 4);
            break;
        }
        dst += size_t(width) * 4;
    }
    // The block goes back unlocked and belongs to the caller, whose own Lock call follows.
    GlobalUnlock(block);
    return block;
}
