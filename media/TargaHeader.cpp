/*
 * Turns Targa bytes into 4-byte pixels with blue first. Parse must succeed before anything else,
 * since it sets the sizes, the data offset and the row buffer the other methods use. Decode then
 * takes the file's rows in order, and ReadRow fills the buffer raw or from run-length packets
 * before converting it into the world's row.
 */
#include "media/TargaHeader.h"
#include <cstring>

namespace {

const int16_t kLargestSide = 32000;

// A 5-bit channel widened to 8 bits: c x 8, plus 3 when c is odd.
inline uint8_t Widen5(uint32_t c)
{
    // For example 31 gives 248 + 3 = 251, and 30 gives 240.
    return uint8_t((c << 3) + ((c & 1) ? 3 : 0));
}

}  // namespace

OSErr TargaHeader::Parse(Handle data)
{
    if (data == nullptr)
        return paramErr;
    return Parse(static_cast<const uint8_t*>(data->data), GetMemHandleSize(data));
}

OSErr TargaHeader::Parse(const uint8_t* data, int32_t size)
{
    StreamInPointer<SmallEndian> in(data, size);
    uint8_t idLength = 0, mapType = 0, type = 0, mapEntryBits = 0, pixelDepth = 0, imageDescriptor = 0;
    int16_t mapFirst = 0, mapLength = 0, xOrigin = 0, yOrigin = 0, w = 0, h = 0;
    // Field by field in file order; the stream converts the 16-bit fields.
    if (in.ReadUInt8(idLength) != noErr || in.ReadUInt8(mapType) != noErr || in.ReadUInt8(type) != noErr ||
        in.ReadInt16(mapFirst) != noErr || in.ReadInt16(mapLength) != noErr || in.ReadUInt8(mapEntryBits) != noErr ||
        in.ReadInt16(xOrigin) != noErr || in.ReadInt16(yOrigin) != noErr || in.ReadInt16(w) != noErr ||
        in.ReadInt16(h) != noErr || in.ReadUInt8(pixelDepth) != noErr || in.ReadUInt8(imageDescriptor) != noErr)
        return eofErr;
    if (type != 2 && type != 10 && type != 3)
        return ioErr;
    if (w <= 0 || w > kLargestSide || h <= 0 || h > kLargestSide)
        return ioErr;
    if (pixelDepth != 8 && pixelDepth != 15 && pixelDepth != 16 && pixelDepth != 24 && pixelDepth != 32)
        return ioErr;
    // The fields are set only after all checks, so a refused header leaves the object as it was.
    width = w;
    height = h;
    depth = pixelDepth;
    bytesPerPixel = int16_t(depth <= 8 ? 1 : depth <= 16 ? 2 : depth <= 24 ? 3 : 4);
    // One file row, reused for each row of the image: 640 pixels at 24 bits take 1920 bytes.
    row.assign(size_t(bytesPerPixel) * size_t(width), 0);
    imageType = type;
    descriptor = imageDescriptor;
    // The colour-map length is an unsigned count of entries to skip.
    dataOffset = 18 + int32_t(idLength);
    // 256 entries of 24 bits take 256 x 3 = 768 bytes, so without an ID the pixels start at 786.
    // Entries of 15 bits round up to 2 bytes.
    if (mapType == 1)
        dataOffset += int32_t(uint16_t(mapLength)) * ((int32_t(mapEntryBits) + 7) / 8);
    return noErr;
}

bool TargaHeader::DataCanHoldImage(int32_t size) const
{
    if (dataOffset > size)
        return false;
    const int64_t available = int64_t(size) - dataOffset;
    int64_t rowBytes;
    // A packet covers at most 128 pixels and takes at least its header and one pixel. A row of 300
    // pixels at 24 bits needs 3 packets of 4 bytes, so 12 bytes.
    if (imageType == 10)
        rowBytes = int64_t((width + 127) / 128) * (1 + bytesPerPixel);  // fewest bytes a row can take
    else
        rowBytes = int64_t(width) * bytesPerPixel;
    // Worked in 64 bits: 32000 x 32000 pixels of 4 bytes pass the 32-bit range.
    return available >= rowBytes * height;
}

OSErr TargaHeader::Decode(Handle data, XGWorld* world)
{
    if (data == nullptr)
        return paramErr;
    return Decode(static_cast<const uint8_t*>(data->data), GetMemHandleSize(data), world);
}

OSErr TargaHeader::Decode(const uint8_t* data, int32_t size, XGWorld* world)
{
    if (world == nullptr)
        return paramErr;
    // ReadRow writes width pixels to each of height rows without further checks, so the world must
    // have exactly this size.
    if (world->pixels == nullptr || world->bounds.top != 0 || world->bounds.left != 0 ||
        world->bounds.bottom != height || world->bounds.right != width)
        return ioErr;
    StreamInPointer<SmallEndian> in(data, size);
    if (in.Skip(dataOffset) != noErr)
        return eofErr;
    const bool runLength = imageType == 10;
    const bool rightToLeft = (descriptor & 0x10) != 0;
    const bool topFirst = (descriptor & 0x20) != 0;
    for (int r = 0; r < height; ++r) {
        // Without the top-first bit the file starts at the bottom: in an image of 480 rows, file
        // row 0 goes to row 479.
        const int y = topFirst ? r : height - 1 - r;
        const OSErr result = ReadRow(in, world->RowBase(y), rightToLeft, runLength);
        if (result != noErr)
            return result;
    }
    return noErr;
}

OSErr TargaHeader::ReadRow(Stream& stream, uint8_t* destination, bool rightToLeft, bool runLength)
{
    // After a failed fill the conversion still runs, on whatever the buffer holds by then.
    const OSErr result = runLength ? ReadRLERow(stream) : ReadRawRow(stream);
    const int bpp = bytesPerPixel;
    for (int x = 0; x < width; ++x) {
        const int from = rightToLeft ? width - 1 - x : x;
        const uint8_t* s = &row[size_t(from) * bpp];
        uint8_t* d = destination + size_t(x) * 4;
        switch (depth) {
        case 8:
            d[0] = d[1] = d[2] = s[0];
            d[3] = 255;
            break;
        case 15:
        case 16: {
            // The low byte comes first, with blue in the lowest five bits: bytes 00 7C make
            // 0x7C00, red 31 and no green or blue. The top bit is ignored and alpha is set to 255.
            const uint32_t v = uint32_t(s[0]) | (uint32_t(s[1]) << 8);
            d[0] = Widen5(v & 31);
            d[1] = Widen5((v >> 5) & 31);
            d[2] = Widen5((v >> 10) & 31);
            d[3] = 255;
            break;
        }
        case 24:
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d[3] = 255;
            break;
        default:
            std::memcpy(d, s, 4);
            break;
        }
    }
    return result;
}

OSErr TargaHeader::ReadRawRow(Stream& stream)
{
    return stream.Read(row.data(), int32_t(row.size()));
}

OSErr TargaHeader::ReadRLERow(Stream& stream)
{
    const int bpp = bytesPerPixel;
    int remaining = width;
    uint8_t* out = row.data();
    OSErr result = noErr;
    // Room for the largest packet, 128 pixels of 4 bytes.
    uint8_t packet[128 * 4];
    while (remaining > 0 && result == noErr) {
        uint8_t header = 0;
        stream.ReadUInt8(header);
        // The low seven bits hold the count less one, and the top bit marks a run: 0x83 repeats
        // one pixel 4 times, 0x03 is followed by 4 separate pixels.
        const int count = (header & 0x7F) + 1;
        // Limits the writing to what is left of the row, so a long packet cannot run past the
        // buffer.
        const int kept = count < remaining ? count : remaining;
        if (header & 0x80) {
            result = stream.Read(packet, bpp);
            if (result == noErr)
                for (int i = 0; i < kept; ++i, out += bpp)
                    std::memcpy(out, packet, size_t(bpp));
        } else {
            // Pixels that reach past the row are read and dropped.
            result = stream.Read(packet, count * bpp);
            if (result == noErr) {
                std::memcpy(out, packet, size_t(kept) * bpp);
                out += size_t(kept) * bpp;
            }
        }
        remaining -= count;
    }
    return result;
}
