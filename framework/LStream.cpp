/*
 * Builds typed big-endian reads and writes on two block operations, ReadBlock and WriteBlock, and
 * implements both over a byte vector. LDataStream keeps its marker between 0 and the length, and
 * its bounds check relies on that.
 */
#include "framework/LStream.h"
#include "port/LException.h"
#include <cstring>

// The Toolbox's error for a write that cannot be made.
static constexpr int16_t kWriteError = -20;

uint8_t LStream::ReadUInt8()
{
    uint8_t b;
    ReadBlock(&b, 1);
    return b;
}

int16_t LStream::ReadInt16()
{
    uint8_t b[2];
    ReadBlock(b, 2);
    // The high byte comes first: 0x01 0x02 reads as 258, and 0xFF 0xFE as -2.
    return int16_t((b[0] << 8) | b[1]);
}

int32_t LStream::ReadInt32()
{
    uint8_t b[4];
    ReadBlock(b, 4);
    return int32_t((uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3]);
}

void LStream::ReadPString(StringPtr text)
{
    const uint8_t length = ReadUInt8();
    // The buffer needs room for 256 bytes, as the length byte can be up to 255.
    ReadBlock(text + 1, length);
    text[0] = length;
}

void LStream::WriteBlock(const void*, int32_t)
{
    throw LException(kWriteError);
}

void LStream::WriteInt16(int16_t v)
{
    const uint8_t b[2] = {uint8_t(uint16_t(v) >> 8), uint8_t(v)};
    WriteBlock(b, 2);
}

void LStream::WriteInt32(int32_t v)
{
    const uint32_t u = uint32_t(v);
    const uint8_t b[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    WriteBlock(b, 4);
}

LDataStream::LDataStream(const void* data, int32_t length)
{
    if (data != nullptr && length > 0)
        mBytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
}

void LDataStream::ReadBlock(void* buffer, int32_t count)
{
    // Comparing with what is left, not adding to the marker, keeps a huge count from overflowing.
    if (count < 0 || count > GetLength() - mMarker)
        throw LException(eofErr);
    if (count > 0)
        std::memcpy(buffer, mBytes.data() + mMarker, size_t(count));
    mMarker += count;
}

void LDataStream::SetMarker(int32_t marker)
{
    mMarker = marker < 0 ? 0 : (marker > GetLength() ? GetLength() : marker);
}

void LDataStream::WriteBlock(const void* buffer, int32_t count)
{
    if (count < 0)
        throw LException(kWriteError);
    if (count == 0)
        return;
    // Grows only by what is missing: 4 bytes written at marker 8 of 10 make 12.
    if (size_t(mMarker) + size_t(count) > mBytes.size())
        mBytes.resize(size_t(mMarker) + size_t(count));
    std::memcpy(mBytes.data() + mMarker, buffer, size_t(count));
    mMarker += count;
}
