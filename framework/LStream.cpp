#include "framework/LStream.h"
#include "port/LException.h"
#include <cstring>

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
    ReadBlock(text + 1, length);
    text[0] = length;
}

LDataStream::LDataStream(const void* data, int32_t length)
{
    if (data != nullptr && length > 0)
        mBytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
}

void LDataStream::ReadBlock(void* buffer, int32_t count)
{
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
