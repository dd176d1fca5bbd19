/*
 * Builds typed transfers on the raw virtual Read, Write and Skip that a derived stream supplies. A
 * number read passes from Read through ReadBytes, which stores the result in mError, then through
 * the stream's Endian into the caller's variable; a write converts first and hands the bytes to
 * WriteBytes. Each transfer overwrites mError, so a chain of them has to be checked along the way
 * to catch an early failure.
 */
#include "base/Stream.h"
#include <climits>
#include <cstring>

Stream::~Stream() = default;

OSErr Stream::Skip(int32_t)
{
    return ioErr;
}

OSErr Stream::Write(const void*, int32_t)
{
    return ioErr;
}

OSErr Stream::Read(void*, int32_t)
{
    return ioErr;
}

int32_t Stream::GetBytesLeft() const
{
    // With this answer CheckCount refuses just negative arguments and totals above INT32_MAX.
    return INT32_MAX;
}

bool Stream::CheckCount(int32_t count, int32_t itemBytes)
{
    // The signs are tested first because -1 times -1 would pass as 1. The product is taken in 64
    // bits: 70000 items of 70000 bytes make 4900000000, which an int32_t cannot hold.
    if (count >= 0 && itemBytes >= 0 && int64_t(count) * itemBytes <= GetBytesLeft())
        return true;
    mError = eofErr;
    return false;
}

OSErr Stream::ReadBytes(void* buffer, int32_t count)
{
    return mError = Read(buffer, count);
}

OSErr Stream::WriteBytes(const void* bytes, int32_t count)
{
    return mError = Write(bytes, count);
}

OSErr Stream::SkipBytes(int32_t count)
{
    return mError = Skip(count);
}

OSErr Stream::ReadInt8(int8_t& value)
{
    int8_t v;
    if (ReadBytes(&v, 1) == noErr)
        value = v;
    return mError;
}

OSErr Stream::ReadUInt8(uint8_t& value)
{
    uint8_t v;
    if (ReadBytes(&v, 1) == noErr)
        value = v;
    return mError;
}

OSErr Stream::ReadBool(bool& value)
{
    // Read as a byte, since a bool object may not hold a value such as 2.
    uint8_t v;
    if (ReadBytes(&v, 1) == noErr)
        value = v != 0;
    return mError;
}

OSErr Stream::ReadInt16(int16_t& value)
{
    int16_t v;
    if (ReadBytes(&v, 2) == noErr)
        value = GetEndian().ConvertInt16(v);
    return mError;
}

OSErr Stream::ReadUInt16(uint16_t& value)
{
    uint16_t v;
    if (ReadBytes(&v, 2) == noErr)
        value = GetEndian().ConvertUInt16(v);
    return mError;
}

OSErr Stream::ReadInt32(int32_t& value)
{
    int32_t v;
    if (ReadBytes(&v, 4) == noErr)
        value = GetEndian().ConvertInt32(v);
    return mError;
}

OSErr Stream::ReadUInt32(uint32_t& value)
{
    uint32_t v;
    if (ReadBytes(&v, 4) == noErr)
        value = GetEndian().ConvertUInt32(v);
    return mError;
}

OSErr Stream::ReadFloat(float& value)
{
    // Swapped as an integer and only then reinterpreted, so every bit pattern survives.
    uint32_t bits;
    if (ReadBytes(&bits, 4) == noErr) {
        bits = GetEndian().ConvertFloatBits(bits);
        std::memcpy(&value, &bits, 4);
    }
    return mError;
}

OSErr Stream::ReadPString(StringPtr out, int16_t capacity)
{
    uint8_t length;
    if (ReadBytes(&length, 1) != noErr)
        return mError;
    // The length byte is already consumed when this refuses.
    if (!CheckCount(length))
        return mError;
    // 255 is the most a length byte can announce, so the text fits whatever the capacity.
    uint8_t text[255];
    if (ReadBytes(text, length) != noErr)
        return mError;
    // Length 40 with capacity 31 keeps 31 characters, though the stream has moved on by 41 bytes.
    // A negative capacity counts as 0. The caller's buffer needs capacity + 1 bytes.
    int keep = capacity < 0 ? 0 : (length < capacity ? length : capacity);
    out[0] = uint8_t(keep);
    std::memcpy(out + 1, text, size_t(keep));
    return mError;
}

OSErr Stream::WriteInt8(int8_t value)
{
    return WriteBytes(&value, 1);
}

OSErr Stream::WriteUInt8(uint8_t value)
{
    return WriteBytes(&value, 1);
}

OSErr Stream::WriteBool(bool value)
{
    uint8_t v = value ? 1 : 0;
    return WriteBytes(&v, 1);
}

OSErr Stream::WriteInt16(int16_t value)
{
    value = GetEndian().ConvertInt16(value);
    return WriteBytes(&value, 2);
}

OSErr Stream::WriteUInt16(uint16_t value)
{
    value = GetEndian().ConvertUInt16(value);
    return WriteBytes(&value, 2);
}

OSErr Stream::WriteInt32(int32_t value)
{
    value = GetEndian().ConvertInt32(value);
    return WriteBytes(&value, 4);
}

OSErr Stream::WriteUInt32(uint32_t value)
{
    value = GetEndian().ConvertUInt32(value);
    return WriteBytes(&value, 4);
}

OSErr Stream::WriteFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    bits = GetEndian().ConvertFloatBits(bits);
    return WriteBytes(&bits, 4);
}

OSErr Stream::WritePString(ConstStr255Param text)
{
    static const uint8_t empty[1] = {0};
    if (text == nullptr)
        text = empty;
    // The length byte counts too: a three-character name writes 4 bytes.
    return WriteBytes(text, 1 + text[0]);
}

void ReadFixedName16(Stream& stream, uint8_t (&buffer)[16])
{
    int16_t length = 0;
    if (stream.ReadInt16(length) != noErr || length < 0)
        return;
    if (!stream.CheckCount(length))
        return;
    // Length 5 keeps 5 bytes and zeroes 11; length 20 keeps 16 and skips 4, so the next field
    // starts in the right place.
    int32_t keep = length < 16 ? length : 16;
    uint8_t name[16];
    if (stream.ReadBytes(name, keep) != noErr)
        return;
    std::memcpy(buffer, name, size_t(keep));
    std::memset(buffer + keep, 0, size_t(16 - keep));
    if (length > 16)
        stream.SkipBytes(length - 16);
}
