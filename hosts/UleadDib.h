// Frames of the MediaStudio hosts: packed 24-bit DIBs (rows bottom-up, blue green red, rows padded
// to 4 bytes) converted into and out of the engine's images. Widths and heights are read as 16 bits.
#pragma once
#include "imaging/PixWorld.h"

#include <windows.h>

class Host;

// The pixel bits of a packed DIB (after the header and its palette); null for a header that does
// not describe one.
const void* UleadPackedDibBits(const BITMAPINFOHEADER* header);

// Fills target from the DIB: a 24-bit DIB row by row (alpha 255), any other depth opaque black.
// A target of another size receives the frame scaled corner to corner. -50 for a missing or
// malformed header, bits or target; -108 when the scaling image cannot be made; 0 otherwise.
int16_t UleadDibToImage(Host* host, const BITMAPINFOHEADER* header, const void* bits, PixWorld* target);

// A new image of the DIB's size holding its frame, or null.
PixWorld* UleadNewImageFromDib(Host* host, const BITMAPINFOHEADER* header, const void* bits);

// Writes the image into a 24-bit DIB of the same size; -50, leaving the DIB untouched, otherwise.
int16_t UleadImageToDib(const PixWorld* image, BITMAPINFOHEADER* header, void* bits);
