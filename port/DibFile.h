// Packed device-independent bitmaps: one movable global block holding a BITMAPINFOHEADER,
// biClrUsed palette entries of 4 bytes and the rows (each padded to 4 bytes). The caller owns
// the block.
#pragma once
#include <cstdint>
#include <windows.h>

// Bytes of one stored row: ((bits x width + 31) / 32) x 4.
uint32_t DibRowSize(int bitCount, int32_t width);

// Loads a .bmp file. Every header field is checked against the file's real size; a file that
// lies, is truncated, compressed, or too large for 32-bit sizes gives null.
HGLOBAL ReadDIBFile(const char* path);
// The same for a bitmap that starts at an open file's current position (a bare information header
// without the file header is read too). The file stays open, after the rows; on failure it is put
// back where it was.
HGLOBAL ReadDIBFile(HANDLE file);
// Header and palette only, of a bitmap at the file's current position: a block of the 40-byte
// header (a 12-byte core header rebuilt as one) and biClrUsed 4-byte entries, with biSizeImage
// the rows' size; the file is left at the rows. The rows are held against the file's length
// before the answer, so biSizeImage bytes can be read from there. Null, with the file put back,
// for an invalid handle or anything ReadDIBFile refuses.
HGLOBAL ReadDIBFromFile(HANDLE file);

// An empty packed DIB: 40-byte header, a default palette for 8 bits or fewer, room for the rows.
// Null for unsupported bit counts, non-positive width, zero height or sizes beyond 32 bits.
HGLOBAL AllocDIBHeader(int16_t bitCount, int32_t width, int32_t height);

// The bitmap as a packed DIB (GetDIBits) with the given compression and bit count (0: the bitmap's
// own), read through the palette (null: the stock palette) with the given colour usage.
HGLOBAL DIBFromBitmap(HBITMAP bitmap, DWORD compression, WORD bitCount, HPALETTE palette, UINT usage);
