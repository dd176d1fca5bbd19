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

// An empty packed DIB: 40-byte header, a default palette for 8 bits or fewer, room for the rows.
// Null for unsupported bit counts, non-positive width, zero height or sizes beyond 32 bits.
HGLOBAL AllocDIBHeader(int16_t bitCount, int32_t width, int32_t height);

// The bitmap as a packed DIB of the given depth (GetDIBits); palette null means the stock palette.
HGLOBAL DIBFromBitmap(HBITMAP bitmap, HPALETTE palette, int16_t depth);
