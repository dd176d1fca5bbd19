// Byte streams of everything the engine saves: settings blobs, settings files, clipboards and
// preferences. Records are big-endian and open with an int16 version (see StreamVersionGuard).
//
// Error discipline: the error word always holds the result of the last transfer. The raw virtual
// Read/Write/Skip only answer their result; the typed transfers below store it in the error word too.
// A failed read consumes nothing and leaves the caller's variable untouched.
//
// Counts and lengths taken from a stream are outside input: check them with CheckCount (or use
// ReadPString, which does) before reading that many items, so a lying record is refused instead of
// being read past its end.
#pragma once
#include "base/Endian.h"
#include "port/MacTypes.h"
#include <cstdint>

class Stream {
public:
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    // The base serves neither direction: -36 and nothing transferred.
    virtual OSErr Skip(int32_t count);
    virtual OSErr Write(const void* bytes, int32_t count);
    virtual OSErr Read(void* buffer, int32_t count);
    virtual Endian& GetEndian() = 0;
    // Bytes an input stream still holds; streams without a known end answer INT32_MAX.
    virtual int32_t GetBytesLeft() const;

    OSErr GetError() const { return mError; }
    void SetError(OSErr error) { mError = error; }
    // Version of the innermost record being read; 0 when none is open.
    int16_t GetVersion() const { return mVersion; }
    void SetVersion(int16_t version) { mVersion = version; }

    // True when count items of itemBytes each can still be read. Otherwise (also for a negative count)
    // the error word becomes -39 and the answer is false; nothing is consumed.
    bool CheckCount(int32_t count, int32_t itemBytes = 1);

    // Raw transfers that store their result in the error word.
    OSErr ReadBytes(void* buffer, int32_t count);
    OSErr WriteBytes(const void* bytes, int32_t count);
    OSErr SkipBytes(int32_t count);

    OSErr ReadInt8(int8_t& value);
    OSErr ReadUInt8(uint8_t& value);
    OSErr ReadBool(bool& value);  // any non-zero byte is true
    OSErr ReadInt16(int16_t& value);
    OSErr ReadUInt16(uint16_t& value);
    OSErr ReadInt32(int32_t& value);
    OSErr ReadUInt32(uint32_t& value);
    OSErr ReadOSType(OSType& value) { return ReadUInt32(value); }
    OSErr ReadFloat(float& value);
    // Length byte and text. A length above capacity reads the whole text and keeps capacity characters;
    // a length beyond the end of the stream is refused with -39 and leaves out unchanged.
    OSErr ReadPString(StringPtr out, int16_t capacity = 255);

    OSErr WriteInt8(int8_t value);
    OSErr WriteUInt8(uint8_t value);
    OSErr WriteBool(bool value);  // 0 or 1
    OSErr WriteInt16(int16_t value);
    OSErr WriteUInt16(uint16_t value);
    OSErr WriteInt32(int32_t value);
    OSErr WriteUInt32(uint32_t value);
    OSErr WriteOSType(OSType value) { return WriteUInt32(value); }
    OSErr WriteFloat(float value);
    OSErr WritePString(ConstStr255Param text);  // length byte and text; null writes an empty name

    // Shorthand for the typed transfers; the error word tells how they went.
    Stream& operator>>(int8_t& v) { ReadInt8(v); return *this; }
    Stream& operator>>(uint8_t& v) { ReadUInt8(v); return *this; }
    Stream& operator>>(bool& v) { ReadBool(v); return *this; }
    Stream& operator>>(int16_t& v) { ReadInt16(v); return *this; }
    Stream& operator>>(uint16_t& v) { ReadUInt16(v); return *this; }
    Stream& operator>>(int32_t& v) { ReadInt32(v); return *this; }
    Stream& operator>>(uint32_t& v) { ReadUInt32(v); return *this; }
    Stream& operator>>(float& v) { ReadFloat(v); return *this; }
    Stream& operator<<(int8_t v) { WriteInt8(v); return *this; }
    Stream& operator<<(uint8_t v) { WriteUInt8(v); return *this; }
    Stream& operator<<(bool v) { WriteBool(v); return *this; }
    Stream& operator<<(int16_t v) { WriteInt16(v); return *this; }
    Stream& operator<<(uint16_t v) { WriteUInt16(v); return *this; }
    Stream& operator<<(int32_t v) { WriteInt32(v); return *this; }
    Stream& operator<<(uint32_t v) { WriteUInt32(v); return *this; }
    Stream& operator<<(float v) { WriteFloat(v); return *this; }

private:
    OSErr mError = noErr;
    int16_t mVersion = 0;
};

// The fixed 16-byte name of the oldest parameter blocks: int16 length L, then L bytes. Up to 16 bytes
// are kept and the rest of the 16 zeroed; a longer name's excess is skipped; a negative L leaves the
// buffer alone. A length running past the end of the stream is refused (-39, buffer unchanged).
void ReadFixedName16(Stream& stream, uint8_t (&buffer)[16]);

// The rest of the stream family, so that one include serves every reader and writer.
#include "base/StreamInPointer.h"
#include "base/StreamOutHandle.h"
#include "base/StreamVersionGuard.h"
