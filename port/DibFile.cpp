/*
 * Builds device-independent bitmaps in movable global memory, from a file, from a geometry alone
 * or from a GDI bitmap. Reading goes in two stages: header and palette are checked and loaded into
 * a small block, with the file left at the rows, then that block is grown and the rows are read in
 * behind. Blocks come back unlocked, and the caller frees them with GlobalFree. The readers start
 * at the file's current position, so a bitmap may be embedded in a larger file, and they seek back
 * there when the bitmap is refused or cannot be read.
 */
#include "port/DibFile.h"
#include <cstring>

namespace {

// The 16-colour table of new palettes, as blue, green, red, 0.
const RGBQUAD kSixteenColours[16] = {
    {0x00, 0x00, 0x00, 0}, {0x00, 0x00, 0x80, 0}, {0x00, 0x80, 0x00, 0}, {0x00, 0x80, 0x80, 0},
    {0x80, 0x00, 0x00, 0}, {0x80, 0x00, 0x80, 0}, {0x80, 0x80, 0x00, 0}, {0xC0, 0xC0, 0xC0, 0},
    {0x80, 0x80, 0x80, 0}, {0x00, 0x00, 0xFF, 0}, {0x00, 0xFF, 0x00, 0}, {0x00, 0xFF, 0xFF, 0},
    {0xFF, 0x00, 0x00, 0}, {0xFF, 0x00, 0xFF, 0}, {0xFF, 0xFF, 0x00, 0}, {0xFF, 0xFF, 0xFF, 0},
};

bool SupportedBitCount(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// File fields are put together byte by byte, low byte first, so neither alignment nor the packing
// of a struct matters.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

bool ReadAt(HANDLE file, uint64_t offset, void* buffer, uint32_t count)
{
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN))
        return false;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    // ReadFile may deliver fewer bytes than asked, so it is repeated until the count is met.
    // Success with zero bytes means the end of the file, which counts as failure here; the buffer
    // may then be partly filled.
    while (count > 0) {
        DWORD got = 0;
        if (!ReadFile(file, out, count, &got, nullptr) || got == 0)
            return false;
        out += got;
        count -= got;
    }
    return true;
}

bool SeekTo(HANDLE file, uint64_t offset)
{
    LARGE_INTEGER position;
    position.QuadPart = LONGLONG(offset);
    return SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != 0;
}

// A new movable block of `total` bytes, locked, starting with a header for the geometry; null
// when it cannot be had.
HGLOBAL NewLockedDib(uint64_t total, int bitCount, int32_t width, int32_t height, uint32_t colours,
                     BITMAPINFOHEADER** header)
{
    // The memory is not cleared by GMEM_MOVEABLE alone, and only the header is zeroed below:
    // palette and rows hold garbage until the caller fills them. The caller must also unlock the
    // block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(total));
    if (block == nullptr)
        return nullptr;
    *header = static_cast<BITMAPINFOHEADER*>(GlobalLock(block));
    if (*header == nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    std::memset(*header, 0, sizeof(**header));
    (*header)->biSize = sizeof(BITMAPINFOHEADER);
    (*header)->biWidth = width;
    (*header)->biHeight = height;
    (*header)->biPlanes = 1;
    (*header)->biBitCount = WORD(bitCount);
    (*header)->biCompression = BI_RGB;
    (*header)->biClrUsed = colours;
    return block;
}

// Header and palette of the bitmap that starts at `start`, as a block of 40 bytes and
// biClrUsed entries of 4 bytes; `rows` gets the rows' offset. Every size and offset is worked in
// 64 bits and held against the bytes the file has from `start` on before anything is allocated
// or read, the rows included, so a caller may allocate biSizeImage and read it.
HGLOBAL ReadHeaderAndPalette(HANDLE file, uint64_t start, uint64_t& rows)
{
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length) || length.QuadPart < 0 || uint64_t(length.QuadPart) < start)
        return nullptr;
    // From here on offsets are relative to `start`, and only the reads and the final `rows` add it
    // back.
    const uint64_t available = uint64_t(length.QuadPart) - start;

    uint8_t fileHeader[14];
    uint64_t infoStart = 0;
    uint64_t bitsOffset = 0;
    // Without the 14-byte file header the data is taken as a bare bitmap that begins with its info
    // header. bitsOffset then stays 0, and the rows are placed straight after the palette.
    if (available >= 14 && ReadAt(file, start, fileHeader, 14) && fileHeader[0] == 'B' && fileHeader[1] == 'M') {
        infoStart = 14;
        bitsOffset = U32(fileHeader + 10);
    }
    uint8_t info[40];
    // The size field is read alone first, since it decides which header layout follows and how
    // many bytes must be there.
    if (infoStart + 4 > available || !ReadAt(file, start + infoStart, info, 4))
        return nullptr;
    const uint32_t headerSize = U32(info);

    int32_t width, height;
    int bitCount;
    uint32_t compression, clrUsed, xPels = 0, yPels = 0;
    uint32_t entrySize;
    if (headerSize == 12) {
        if (infoStart + 12 > available || !ReadAt(file, start + infoStart, info, 12))
            return nullptr;
        // The 12-byte header has unsigned 16-bit sizes, so its height cannot be negative, and its
        // palette entries are 3 bytes without a pad.
        width = U16(info + 4);
        height = U16(info + 6);
        bitCount = U16(info + 10);
        compression = BI_RGB;
        clrUsed = 0;
        entrySize = 3;
    } else if (headerSize >= 40) {
        // The whole stated header must lie in the file, though only its first 40 bytes are used;
        // the fields of longer headers are dropped.
        if (infoStart + headerSize > available || !ReadAt(file, start + infoStart, info, 40))
            return nullptr;
        width = int32_t(U32(info + 4));
        height = int32_t(U32(info + 8));
        bitCount = U16(info + 14);
        compression = U32(info + 16);
        xPels = U32(info + 24);
        yPels = U32(info + 28);
        clrUsed = U32(info + 32);
        entrySize = 4;
    } else {
        return nullptr;
    }

    // Rows are read as stored: compressed data and depths the widening cannot read are refused.
    if (!SupportedBitCount(bitCount) || compression != BI_RGB)
        return nullptr;
    // Bounds hold the size in 16 bits.
    if (width <= 0 || width > 0x7FFF || height == 0 || height > 0x7FFF || height < -0x7FFF)
        return nullptr;
    // A negative height marks rows stored top-down. The sign is kept in the new header, and only
    // the size arithmetic uses the absolute value.
    const uint32_t rowCount = uint32_t(height < 0 ? -height : height);

    uint64_t fileColours = clrUsed;
    uint32_t keptColours = 0;
    if (bitCount <= 8) {
        const uint32_t full = 1u << bitCount;
        // A count of 0 stands for the full table, 256 entries at 8 bits. A larger count than the
        // depth can index is refused.
        if (fileColours == 0)
            fileColours = full;
        if (fileColours > full)
            return nullptr;
        keptColours = uint32_t(fileColours);
    }
    // A header longer than 40 bytes keeps its palette after all of itself.
    const uint64_t paletteStart = infoStart + headerSize;
    // Above 8 bits a stored palette is not kept, but its length still counts here, because the
    // rows of a bare bitmap follow it.
    const uint64_t paletteEnd = paletteStart + fileColours * entrySize;
    if (keptColours != 0 && paletteEnd > available)
        return nullptr;
    // With a file header, 40 bytes of info and 256 colours, the palette runs from 54 to 54 + 1024
    // = 1078, so a stated row offset below 1078 would overlap it and is refused.
    if (bitsOffset == 0)
        bitsOffset = paletteEnd;
    else if (bitsOffset < (keptColours != 0 ? paletteEnd : paletteStart))
        return nullptr;

    // The stored image size is not trusted: the rows' own size counts.
    const uint64_t imageSize = uint64_t(DibRowSize(bitCount, width)) * rowCount;
    // Keeping the total within 32 bits means that biSizeImage below and the size ReadDIBFile
    // allocates lose nothing when narrowed.
    const uint64_t total = 40 + uint64_t(keptColours) * 4 + imageSize;
    if (total > 0xFFFFFFFFull || bitsOffset + imageSize > available)
        return nullptr;

    BITMAPINFOHEADER* header = nullptr;
    // Room for header and palette only. biSizeImage records what the rows will need, so
    // ReadDIBFile can grow the block later.
    HGLOBAL block = NewLockedDib(40 + uint64_t(keptColours) * 4, bitCount, width, height, keptColours, &header);
    if (block == nullptr)
        return nullptr;
    uint8_t* out = reinterpret_cast<uint8_t*>(header);
    header->biSizeImage = DWORD(imageSize);
    header->biXPelsPerMeter = LONG(xPels);
    header->biYPelsPerMeter = LONG(yPels);
    header->biClrImportant = headerSize == 12 ? keptColours : 0;

    bool ok = true;
    uint8_t* palette = out + sizeof(BITMAPINFOHEADER);
    if (keptColours != 0) {
        // Entries land as stored: 3-byte ones fill the first three quarters of the palette's room
        // and are spread out in place.
        ok = ReadAt(file, start + paletteStart, palette, keptColours * entrySize);
        if (ok && entrySize == 3) {
            // Widen from the last entry down so nothing is overwritten before it is read.
            for (uint32_t i = keptColours; i-- > 0;) {
                // All three bytes are taken before any is written, because source and target
                // overlap: entry 1 is read from bytes 3 to 5 and written to 4 to 7.
                uint8_t b = palette[3 * i], g = palette[3 * i + 1], r = palette[3 * i + 2];
                palette[4 * i] = b;
                palette[4 * i + 1] = g;
                palette[4 * i + 2] = r;
                palette[4 * i + 3] = 0;
            }
        }
    }
    GlobalUnlock(block);
    if (!ok) {
        GlobalFree(block);
        return nullptr;
    }
    rows = start + bitsOffset;
    return block;
}

bool CurrentPosition(HANDLE file, uint64_t& position)
{
    if (file == nullptr || file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER zero, at;
    zero.QuadPart = 0;
    // A move of zero from the current position changes nothing and reports where the file stands.
    if (!SetFilePointerEx(file, zero, &at, FILE_CURRENT) || at.QuadPart < 0)
        return false;
    position = uint64_t(at.QuadPart);
    return true;
}

} // namespace

uint32_t DibRowSize(int bitCount, int32_t width)
{
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes.
    return uint32_t(((uint64_t(bitCount) * uint32_t(width) + 31) / 32) * 4);
}

// On success the file is left at the first byte of the rows, which ReadDIBFile relies on; on
// failure it is put back where it was.
HGLOBAL ReadDIBFromFile(HANDLE file)
{
    uint64_t start = 0, rows = 0;
    if (!CurrentPosition(file, start))
        return nullptr;
    HGLOBAL block = ReadHeaderAndPalette(file, start, rows);
    if (block == nullptr || !SeekTo(file, rows)) {
        if (block != nullptr)
            GlobalFree(block);
        SeekTo(file, start);
        return nullptr;
    }
    return block;
}

HGLOBAL ReadDIBFile(HANDLE file)
{
    uint64_t start = 0;
    if (!CurrentPosition(file, start))
        return nullptr;
    HGLOBAL header = ReadDIBFromFile(file);
    if (header == nullptr)
        return nullptr;
    uint64_t rows = 0;
    CurrentPosition(file, rows);
    const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(header));
    // The rows follow the palette directly: with 16 colours they start at 40 + 16 * 4 = 104.
    const uint32_t rowsAt = h != nullptr ? h->biSize + h->biClrUsed * 4 : 0;
    const uint32_t imageSize = h != nullptr ? h->biSizeImage : 0;
    if (h != nullptr)
        GlobalUnlock(header);
    // The header block's sizes were held against the file by ReadDIBFromFile.
    HGLOBAL block = h != nullptr ? GlobalReAlloc(header, SIZE_T(uint64_t(rowsAt) + imageSize), GMEM_MOVEABLE) : nullptr;
    if (block == nullptr) {
        // A failed GlobalReAlloc leaves the old block valid, so it is still ours to free.
        GlobalFree(header);
        SeekTo(file, start);
        return nullptr;
    }
    // Locked afresh, since growing may have moved the block and the earlier pointer is stale.
    uint8_t* out = static_cast<uint8_t*>(GlobalLock(block));
    const bool ok = out != nullptr && ReadAt(file, rows, out + rowsAt, imageSize);
    if (out != nullptr)
        GlobalUnlock(block);
    if (!ok) {
        GlobalFree(block);
        SeekTo(file, start);
        return nullptr;
    }
    return block;
}

HGLOBAL ReadDIBFile(const char* path)
{
    if (path == nullptr)
        return nullptr;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    HGLOBAL dib = ReadDIBFile(file);
    CloseHandle(file);
    return dib;
}

// Gives a header and a default palette with room for the rows, whose contents are left unset;
// biSizeImage stays 0. A negative height is kept for a top-down bitmap.
HGLOBAL AllocDIBHeader(int16_t bitCount, int32_t width, int32_t height)
{
    if (!SupportedBitCount(bitCount) || width <= 0 || height == 0 || height == INT32_MIN)
        return nullptr;
    const uint32_t colours = bitCount <= 8 ? (1u << bitCount) : 0;
    const uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : int64_t(height));
    const uint64_t total = 40 + uint64_t(colours) * 4 + uint64_t(DibRowSize(bitCount, width)) * rows;
    if (total > 0xFFFFFFFFull)
        return nullptr;
    BITMAPINFOHEADER* header = nullptr;
    HGLOBAL block = NewLockedDib(total, bitCount, width, height, colours, &header);
    if (block == nullptr)
        return nullptr;
    uint8_t* out = reinterpret_cast<uint8_t*>(header);
    if (colours != 0) {
        RGBQUAD* palette = reinterpret_cast<RGBQUAD*>(out + sizeof(BITMAPINFOHEADER));
        std::memset(palette, 0, colours * sizeof(RGBQUAD));
        // Two colours get black and white, the ends of the table. At 8 bits the sixteen colours
        // fill the first entries and the other 240 stay black.
        if (colours == 2) {
            palette[0] = kSixteenColours[0];
            palette[1] = kSixteenColours[15];
        } else {
            std::memcpy(palette, kSixteenColours, sizeof(kSixteenColours));
        }
    }
    GlobalUnlock(block);
    return block;
}

HGLOBAL DIBFromBitmap(HBITMAP bitmap, DWORD compression, WORD bitCount, HPALETTE palette, UINT usage)
{
    if (bitmap == nullptr)
        return nullptr;
    // Colours are matched through the palette selected into the DC, so the system default stands
    // in when none is given.
    if (palette == nullptr)
        palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
    BITMAP info = {};
    if (GetObjectA(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 || info.bmHeight <= 0)
        return nullptr;
    // Zero asks for the bitmap's own depth, planes times bits per pixel.
    if (bitCount == 0)
        bitCount = WORD(info.bmPlanes * info.bmBitsPixel);
    if (bitCount == 0 || bitCount > 32)
        return nullptr;
    BITMAPINFOHEADER wanted = {};
    wanted.biSize = sizeof(BITMAPINFOHEADER);
    wanted.biWidth = info.bmWidth;
    wanted.biHeight = info.bmHeight;
    wanted.biPlanes = 1;
    wanted.biBitCount = bitCount;
    wanted.biCompression = compression;
    const DWORD colours = bitCount <= 8 ? DWORD(1) << bitCount : 0;
    const SIZE_T rowsAt = sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD);

    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    HPALETTE oldPalette = SelectPalette(dc, palette, FALSE);
    RealizePalette(dc);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, rowsAt);
    bool ok = false;
    // First the header alone, so the driver can tell the rows' size.
    if (auto* header = block != nullptr ? static_cast<BITMAPINFOHEADER*>(GlobalLock(block)) : nullptr) {
        *header = wanted;
        // With no buffer for the bits, GetDIBits only fills in the header, including the image
        // size where the driver supplies it.
        ok = GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), nullptr, reinterpret_cast<BITMAPINFO*>(header), usage) != 0;
        // When no size came back it is worked out from the rows, with half as much again for
        // compressed data: 1000 bytes of rows give 1500.
        if (header->biSizeImage == 0) {
            const uint64_t rows = uint64_t(DibRowSize(bitCount, info.bmWidth)) * uint32_t(info.bmHeight);
            header->biSizeImage = DWORD(compression == BI_RGB ? rows : rows * 3 / 2);
        }
        // The filled header is copied out because the block is about to be unlocked and grown,
        // which may move it.
        wanted = *header;
        GlobalUnlock(block);
    }
    const uint64_t total = uint64_t(rowsAt) + wanted.biSizeImage;
    if (ok && total < 0x7FFFFFFF) {
        HGLOBAL grown = GlobalReAlloc(block, SIZE_T(total), GMEM_MOVEABLE);
        ok = grown != nullptr;
        // `block` changes only on success, so after a failed growth it still names the old block,
        // which the end of the method frees.
        if (ok)
            block = grown;
    } else {
        ok = false;
    }
    if (auto* header = ok ? static_cast<BITMAPINFOHEADER*>(GlobalLock(block)) : nullptr) {
        uint8_t* bits = reinterpret_cast<uint8_t*>(header) + rowsAt;
        // Fewer scan lines than the bitmap has count as failure, so a partly filled image is not
        // handed back.
        ok = GetDIBits(dc, bitmap, 0, UINT(info.bmHeight), bits, reinterpret_cast<BITMAPINFO*>(header), usage) ==
             info.bmHeight;
        // The rows sit behind the full palette whatever count GetDIBits wrote back.
        header->biClrUsed = colours;
        header->biSizeImage = wanted.biSizeImage;
        GlobalUnlock(block);
    }
    // The old palette goes back before the DC is deleted, so the caller's palette is no longer
    // selected in it.
    if (oldPalette != nullptr)
        SelectPalette(dc, oldPalette, FALSE);
    DeleteDC(dc);
    if (!ok && block != nullptr) {
        GlobalFree(block);
        return nullptr;
    }
    return block;
}
