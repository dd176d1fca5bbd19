// Builds view-resource streams ('PPob' data, big-endian) for tests: objects with their data,
// 'sub{' / '}sub' nesting, 'dopl' records; and the common data blocks of panes, views,
// controls and attachments.
#pragma once
#include "framework/LStream.h"
#include <cstdint>
#include <string>
#include <vector>

// Appends values to a growing byte vector, high byte first whatever the machine's own order. Each
// call returns the writer, so a record is written as one chain in field order.
class ByteWriter {
public:
    ByteWriter& U8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    // Takes a wider type so that signed and unsigned 16-bit values both fit; just the low 16 bits
    // are written, so -1 gives FF FF.
    ByteWriter& I16(int32_t v)
    {
        bytes.push_back(uint8_t(uint32_t(v) >> 8));
        bytes.push_back(uint8_t(v));
        return *this;
    }
    ByteWriter& I32(int64_t v)
    {
        // Shifts of 24, 16, 8 and 0 turn 0x01020304 into 01 02 03 04.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(uint32_t(v) >> shift));
        return *this;
    }
    ByteWriter& PStr(const std::string& s)
    {
        // The length is a single byte, so the text must not exceed 255 characters.
        bytes.push_back(uint8_t(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteWriter& Colour(uint16_t r, uint16_t g, uint16_t b) { return I16(r).I16(g).I16(b); }
    ByteWriter& Append(const ByteWriter& other)
    {
        bytes.insert(bytes.end(), other.bytes.begin(), other.bytes.end());
        return *this;
    }
    // Pane data; superview -1 is the default view.
    ByteWriter& Pane(int32_t id, int16_t width, int16_t height, int32_t left, int32_t top, int32_t userCon = 0,
                     bool visible = true, bool enabled = true, uint8_t bindings = 0)
    {
        // The flags take one byte each, and the whole record comes to 30 bytes.
        I32(id).I16(width).I16(height).U8(visible).U8(enabled);
        // The lowest bit goes first: bindings 5 is written as 1, 0, 1, 0.
        for (int i = 0; i < 4; ++i)
            U8((bindings >> i) & 1);
        return I32(left).I32(top).I32(userCon).I32(-1);
    }
    ByteWriter& View(int32_t imageWidth, int32_t imageHeight, int32_t unitH = 1, int32_t unitV = 1)
    {
        return I32(imageWidth).I32(imageHeight).I32(0).I32(0).I32(unitH).I32(unitV).U8(0);
    }
    ByteWriter& Control(int32_t message, int32_t value, int32_t minValue, int32_t maxValue)
    {
        return I32(message).I32(value).I32(minValue).I32(maxValue);
    }
    ByteWriter& Imp(int16_t kind, int16_t traits, const std::string& title) { return I16(kind).I16(traits).PStr(title); }
    ByteWriter& Attachment(int32_t message, bool executeHost, bool host)
    {
        return I32(message).U8(executeHost).U8(host);
    }

    std::vector<uint8_t> bytes;
};

// Keeps one flat buffer; nesting exists only as marker words, so the caller must pair Begin and
// End itself.
class ViewStreamWriter {
public:
    ViewStreamWriter() { mOut.I16(2); }
    ViewStreamWriter& Object(uint32_t classId, const ByteWriter& data)
    {
        // The length covers this object's own data alone, not objects nested after it. The
        // four-character tag lands in the stream in reading order because its first character is
        // the high byte.
        mOut.I32(int32_t('obj ')).I32(int64_t(classId)).I32(int64_t(data.bytes.size())).Append(data);
        return *this;
    }
    ViewStreamWriter& Doppelganger(uint32_t classId)
    {
        mOut.I32(int32_t('dopl')).I32(int64_t(classId));
        return *this;
    }
    ViewStreamWriter& Begin()
    {
        mOut.I32(int32_t('sub{'));
        return *this;
    }
    ViewStreamWriter& End()
    {
        mOut.I32(int32_t('}sub'));
        return *this;
    }
    LDataStream Finish()
    {
        // The end mark goes onto a copy, so the writer can take more objects and be finished
        // again.
        ByteWriter done = mOut;
        done.I32(int32_t('end.'));
        return LDataStream(done.bytes.data(), int32_t(done.bytes.size()));
    }

private:
    ByteWriter mOut;
};

// A stream over one object's data, for constructors called directly.
inline LDataStream StreamOf(const ByteWriter& data)
{
    return LDataStream(data.bytes.data(), int32_t(data.bytes.size()));
}
