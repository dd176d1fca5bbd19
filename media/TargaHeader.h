// The decoder's state for one Targa image: the header fields that matter, and one row of file
// pixels. Lives on the stack of one read.
#pragma once
#include "media/SmallEndian.h"
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include "port/XGWorld.h"
#include <cstdint>
#include <vector>

class TargaHeader {
public:
    // Reads the 18-byte header: -39 when it is shorter; -36 for an image type other than 2, 3 or
    // 10, a width or height outside 1 to 32000, or a depth other than 8, 15, 16, 24 or 32.
    OSErr Parse(const uint8_t* data, int32_t size);
    OSErr Parse(Handle data);
    // Decodes the pixel data into a world already sized to {0, 0, height, width} (-36 otherwise);
    // -39 when the data ends early, with the rows before the failing one in place.
    OSErr Decode(const uint8_t* data, int32_t size, XGWorld* world);
    OSErr Decode(Handle data, XGWorld* world);
    // One file row into the destination row (left to right): filled raw or run-length, then
    // converted whatever the fill answered; answers the fill's result.
    OSErr ReadRow(Stream& stream, uint8_t* destination, bool rightToLeft, bool runLength);
    OSErr ReadRawRow(Stream& stream);
    OSErr ReadRLERow(Stream& stream);

    // Whether the bytes after the data offset can hold every row at all: a file that cannot is
    // refused before a world of the image's size is allocated for it.
    bool DataCanHoldImage(int32_t size) const;

    int16_t width = 0;
    int16_t height = 0;
    int16_t depth = 0;
    int16_t bytesPerPixel = 0;
    int16_t imageType = 0;
    int16_t descriptor = 0;
    int32_t dataOffset = 0;
    std::vector<uint8_t> row;
};
