// Big-endian streams over memory for view resources and window data. Reading past the end
// raises LException eofErr (-39) and reads nothing; a stream that cannot be written raises
// writErr (-20).
#pragma once
#include "port/MacTypes.h"
#include <cstdint>
#include <vector>

class LStream {
public:
    virtual ~LStream() = default;
    virtual void ReadBlock(void* buffer, int32_t count) = 0;
    virtual int32_t GetMarker() const = 0;
    virtual void SetMarker(int32_t marker) = 0;  // held within 0 and the length
    virtual int32_t GetLength() const = 0;
    bool AtEnd() const { return GetMarker() >= GetLength(); }

    uint8_t ReadUInt8();
    int16_t ReadInt16();
    int32_t ReadInt32();
    uint32_t ReadUInt32() { return uint32_t(ReadInt32()); }
    void ReadPString(StringPtr text);  // length byte and characters

    // At the marker, which moves past what was written.
    virtual void WriteBlock(const void* buffer, int32_t count);
    void WriteInt16(int16_t v);
    void WriteInt32(int32_t v);

    LStream& operator>>(uint8_t& v) { return v = ReadUInt8(), *this; }
    LStream& operator>>(int16_t& v) { return v = ReadInt16(), *this; }
    LStream& operator>>(uint16_t& v) { return v = uint16_t(ReadInt16()), *this; }
    LStream& operator>>(int32_t& v) { return v = ReadInt32(), *this; }
    LStream& operator>>(uint32_t& v) { return v = ReadUInt32(), *this; }
    LStream& operator<<(int16_t v) { return WriteInt16(v), *this; }
    LStream& operator<<(int32_t v) { return WriteInt32(v), *this; }
};

// A stream over bytes it copies; writing overwrites from the marker and grows the bytes.
class LDataStream : public LStream {
public:
    LDataStream() = default;
    LDataStream(const void* data, int32_t length);
    void ReadBlock(void* buffer, int32_t count) override;
    void WriteBlock(const void* buffer, int32_t count) override;
    const std::vector<uint8_t>& GetBytes() const { return mBytes; }
    int32_t GetMarker() const override { return mMarker; }
    void SetMarker(int32_t marker) override;
    int32_t GetLength() const override { return int32_t(mBytes.size()); }

private:
    std::vector<uint8_t> mBytes;
    int32_t mMarker = 0;
};
