/*
 * Checks the byte streams that read and write typed fields over a memory block or a growing
 * handle, in a byte order given as template argument. Most tests compare the stored bytes with a
 * literal list, or read hand-made bytes and then look at the value, the error and the position.
 * The error belongs to the latest transfer only, and a refused transfer moves nothing. Output to a
 * handle gets its final size when the stream is destroyed, so the tests close the stream's scope
 * before they measure the handle.
 */
#include "base/Stream.h"
#include "tests/support/WrittenBytes.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Copies the bytes out, so the result stays valid after the handle is disposed of.
Bytes HandleBytes(Handle h)
{
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    return Bytes(p, p + GetMemHandleSize(h));
}

// Writes through a fresh handle stream and answers the trimmed handle's bytes.
template <class F>
Bytes Written(F write)
{
    OSErr error = noErr;
    Bytes bytes = WrittenBytes(write, &error);
    // An EXPECT and not an ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(error, noErr);
    return bytes;
}

TEST(StreamTest, FieldsAreStoredBigEndian)
{
    const uint8_t name[] = {3, 'a', 'b', 'c'};
    Bytes bytes = Written([&](Stream& s) {
        s.WriteFloat(1.0f);
        s.WriteOSType('filt');
        s.WriteInt16(-2);
        s.WriteInt32(0x01020304);
        s.WriteBool(true);
        s.WriteInt8(-1);
        s.WritePString(name);
        s.WriteFloat(-2.5f);
    });
    // The fields follow each other without padding or tags: 4 + 4 + 2 + 4 + 1 + 1 + 4 + 4 = 24
    // bytes. A reader therefore has to ask for the same types in the same order.
    Bytes expected = {0x3F, 0x80, 0x00, 0x00, 0x66, 0x69, 0x6C, 0x74, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x04,
                      0x01, 0xFF, 0x03, 'a',  'b',  'c',  0xC0, 0x20, 0x00, 0x00};
    EXPECT_EQ(bytes, expected);

    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    float f = 0;
    OSType code = 0;
    int16_t i16 = 0;
    int32_t i32 = 0;
    bool b = false;
    int8_t i8 = 0;
    Str255 text;
    in >> f;
    in.ReadOSType(code);
    in >> i16 >> i32 >> b >> i8;
    in.ReadPString(text);
    float g = 0;
    in >> g;
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(code, FourCC('f', 'i', 'l', 't'));
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(i32, 0x01020304);
    EXPECT_TRUE(b);
    EXPECT_EQ(i8, -1);
    EXPECT_EQ(Bytes(text, text + 4), Bytes(name, name + 4));
    EXPECT_EQ(g, -2.5f);
    EXPECT_EQ(in.GetBytesLeft(), 0);
}

// Floats whose swapped pattern is a signalling NaN (and signalling NaNs themselves) must keep every
// bit: a swap done on the float value passes through the x87 stack and sets the quiet bit.
TEST(StreamTest, FloatBitPatternsRoundTripByteForByte)
{
    // The first pattern is an ordinary float, but with its bytes reversed it is 0x7F80803F: all
    // exponent bits set, the quiet bit clear and the rest not zero, which makes a signalling NaN.
    const uint32_t patterns[] = {0x3F80807Fu, 0x7F800001u, 0xFF800001u, 0x7FBFFFFFu, 0x0000807Fu, 0x7FC00000u};
    for (uint32_t pattern : patterns) {
        SCOPED_TRACE(pattern);
        float value;
        // Copies the bits; an assignment from the integer would convert its numeric value instead.
        std::memcpy(&value, &pattern, 4);
        Bytes bytes = Written([&](Stream& s) { s.WriteFloat(value); });
        Bytes expected = {uint8_t(pattern >> 24), uint8_t(pattern >> 16), uint8_t(pattern >> 8), uint8_t(pattern)};
        EXPECT_EQ(bytes, expected);

        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        float read = 0;
        ASSERT_EQ(in.ReadFloat(read), noErr);
        uint32_t readBits;
        std::memcpy(&readBits, &read, 4);
        // Compared as integers, since a NaN is not equal even to itself.
        EXPECT_EQ(readBits, pattern);

        // Reads the word straight from memory without a swap. This holds on a little-endian
        // machine, where the bytes of pattern already lie in that order.
        StreamInPointer<LittleEndian> native(&pattern, 4);
        ASSERT_EQ(native.ReadFloat(read), noErr);
        std::memcpy(&readBits, &read, 4);
        EXPECT_EQ(readBits, pattern);
    }
}

TEST(StreamTest, ShortReadConsumesNothingAndTheNextTransferClearsTheError)
{
    const uint8_t data[] = {0x12, 0x34, 0x56};
    StreamInPointer<BigEndian> in(data, 3);
    int16_t v = 0;
    in >> v;
    ASSERT_EQ(in.GetError(), noErr);
    int16_t w = 77;
    // Two bytes are wanted and one is left, so the read is refused whole: w keeps 77 and the
    // position stays at 2.
    EXPECT_EQ(in.ReadInt16(w), eofErr);
    EXPECT_EQ(in.GetError(), eofErr);
    EXPECT_EQ(w, 77);
    EXPECT_EQ(in.GetPosition(), 2);
    uint8_t b = 0;
    EXPECT_EQ(in.ReadUInt8(b), noErr);
    // A good transfer wipes out the earlier eofErr. Code that checks the error only after several
    // fields sees the result of the last one, not of one that failed before it.
    EXPECT_EQ(in.GetError(), noErr);
    EXPECT_EQ(b, 0x56);
    EXPECT_EQ(in.Skip(1), eofErr);
    EXPECT_EQ(in.Read(&b, -1), eofErr);  // a negative count never moves the position back
    EXPECT_EQ(in.GetPosition(), 3);
}

TEST(StreamTest, EachStreamRefusesTheOtherDirection)
{
    uint8_t byte = 0;
    StreamInPointer<BigEndian> in(&byte, 1);
    EXPECT_EQ(in.Write(&byte, 1), ioErr);
    Handle h = nullptr;
    {
        StreamOutHandle<BigEndian> out(h, 512);
        EXPECT_EQ(out.Read(&byte, 1), ioErr);
    }
    DisposeMemHandle(h);
}

TEST(StreamTest, InputOverAHandleReadsItInPlace)
{
    Handle h = NewMemHandle(2);
    static_cast<uint8_t*>(h->data)[0] = 0x80;
    static_cast<uint8_t*>(h->data)[1] = 0x01;
    {
        StreamInHandle<BigEndian> in(h);
        uint16_t v = 0;
        in >> v;
        // The value is above 0x7FFF, so it also shows that the unsigned read does not extend the
        // sign.
        EXPECT_EQ(v, 0x8001);
        EXPECT_EQ(in.GetBytesLeft(), 0);
    }
    EXPECT_EQ(GetMemHandleSize(h), 2);  // still the caller's
    DisposeMemHandle(h);
    // A null handle acts as an empty stream.
    StreamInHandle<BigEndian> none(nullptr);
    EXPECT_EQ(none.GetBytesLeft(), 0);
}

TEST(StreamTest, OutputHandleIsMadeGrownAndTrimmed)
{
    Handle h = nullptr;
    {
        StreamOutHandle<BigEndian> out(h, 512);
        // The constructor creates the handle and stores it in the caller's variable, which is why
        // h is passed while still null.
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(GetMemHandleSize(h), 512);
    }
    // Nothing was written, so the trim leaves a handle of size 0. It still exists and is used
    // again below.
    EXPECT_EQ(GetMemHandleSize(h), 0);

    std::vector<uint8_t> block(2000, 0xAB);
    {
        StreamOutHandle<BigEndian> out(h, 512);
        EXPECT_EQ(out.Write(block.data(), 2000), noErr);
        EXPECT_EQ(GetMemHandleSize(h), 2000);  // straight to the write's end, not 1,024
        EXPECT_EQ(out.Write(block.data(), 1), noErr);
        EXPECT_EQ(GetMemHandleSize(h), 2512);  // then by the growth step
    }
    EXPECT_EQ(GetMemHandleSize(h), 2001);

    // An existing handle is written from offset 0 and cut to what was written.
    {
        StreamOutHandle<BigEndian> out(h, 512);
        out.WriteInt16(0x0102);
        // Skipping on output moves over the bytes without clearing them, so three 0xAB from the
        // former content stay and count as written. The handle is cut to 2 + 3 = 5 bytes.
        EXPECT_EQ(out.SkipBytes(3), noErr);
    }
    Bytes bytes = HandleBytes(h);
    EXPECT_EQ(bytes, (Bytes{0x01, 0x02, 0xAB, 0xAB, 0xAB}));
    DisposeMemHandle(h);
}

TEST(StreamTest, FixedBlockRefusesWhatDoesNotFit)
{
    uint8_t block[4] = {9, 9, 9, 9};
    StreamOutPointer<BigEndian> out(block, 4);
    EXPECT_EQ(out.WriteInt16(0x0102), noErr);
    // Four bytes do not fit in the two that are left. No part of the value is stored, as the
    // untouched 9 in block[2] shows.
    EXPECT_EQ(out.WriteInt32(0x03040506), memFullErr);
    EXPECT_EQ(out.GetError(), memFullErr);
    EXPECT_EQ(block[2], 9);
    EXPECT_EQ(out.Skip(3), memFullErr);
    // Going exactly to the end of the block is allowed; only a step past it is refused.
    EXPECT_EQ(out.Skip(2), noErr);
    EXPECT_EQ(out.GetPosition(), 4);
}

TEST(StreamTest, VersionGuardAcceptsOneToMaximum)
{
    struct Case {
        int16_t version;
        bool accepted;
    };
    const Case cases[] = {{0, false}, {-1, false}, {4, false}, {1, true}, {3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Splits the version into big-endian bytes by hand. The cast to uint16_t makes -1 come out
        // as FF FF without shifting a negative number.
        uint8_t data[2] = {uint8_t(uint16_t(c.version) >> 8), uint8_t(c.version)};
        StreamInPointer<BigEndian> in(data, 2);
        // A version set beforehand, so the last check can see the guard put it back when it goes
        // out of scope.
        in.SetVersion(7);
        {
            StreamVersionGuard guard(in, 3);
            EXPECT_EQ(guard.IsAccepted(), c.accepted);
            EXPECT_EQ(in.GetError(), c.accepted ? noErr : 5);
            // The stream shows the version that was read even when the guard refuses it.
            EXPECT_EQ(in.GetVersion(), c.version);
            EXPECT_EQ(guard.CheckAccepted(nullptr), c.accepted);
        }
        EXPECT_EQ(in.GetVersion(), 7);
    }
}

TEST(StreamTest, NestedGuardsNameTheInnermostRecord)
{
    const uint8_t data[] = {0, 2, 0, 1};
    StreamInPointer<BigEndian> in(data, 4);
    StreamVersionGuard outer(in, 2);
    {
        StreamVersionGuard inner(in, 1);
        EXPECT_EQ(in.GetVersion(), 1);
    }
    // The inner guard has gone out of scope, so the stream again reports the outer record's
    // version.
    EXPECT_EQ(in.GetVersion(), 2);
    StreamVersionGuard cut(in, 5);  // no bytes left for a version
    EXPECT_FALSE(cut.IsAccepted());
    // A version that cannot be read at all is reported like an unsupported one, with error 5 and
    // not with eofErr.
    EXPECT_EQ(in.GetError(), 5);
}

TEST(StreamTest, FixedName16KeepsSixteenBytesAndSkipsTheRest)
{
    Bytes record = {0, 20};
    for (int i = 0; i < 20; ++i)
        record.push_back(uint8_t('A' + i));
    record.push_back(0x5A);
    StreamInPointer<BigEndian> in(record.data(), int32_t(record.size()));
    uint8_t name[16];
    ReadFixedName16(in, name);
    EXPECT_EQ(in.GetError(), noErr);
    // Two length bytes and all 20 characters are consumed although only 16 are kept, so the next
    // field starts in the right place, at the 0x5A.
    EXPECT_EQ(in.GetPosition(), 22);
    EXPECT_EQ(Bytes(name, name + 16), Bytes(record.begin() + 2, record.begin() + 18));

    const uint8_t shortName[] = {0, 3, 'x', 'y', 'z'};
    StreamInPointer<BigEndian> in3(shortName, 5);
    // Filled with a visible value, so the zeros after the third character can only come from the
    // read.
    std::fill(name, name + 16, 0xEE);
    ReadFixedName16(in3, name);
    Bytes expected(16, 0);
    expected[0] = 'x';
    expected[1] = 'y';
    expected[2] = 'z';
    EXPECT_EQ(Bytes(name, name + 16), expected);
}

TEST(StreamTest, LengthsBeyondTheEndAreRefused)
{
    uint8_t name[16];
    std::fill(name, name + 16, 0xEE);
    // The length reads as -1; the name must stay as it was.
    const uint8_t negative[] = {0xFF, 0xFF, 'a'};
    StreamInPointer<BigEndian> in1(negative, 3);
    ReadFixedName16(in1, name);
    EXPECT_EQ(Bytes(name, name + 16), Bytes(16, 0xEE));

    // A name claiming more bytes than the record holds: refused, nothing kept.
    const uint8_t lying[] = {0x7F, 0xFF, 'a', 'b'};
    StreamInPointer<BigEndian> in2(lying, 4);
    ReadFixedName16(in2, name);
    EXPECT_EQ(in2.GetError(), eofErr);
    EXPECT_EQ(Bytes(name, name + 16), Bytes(16, 0xEE));

    const uint8_t lyingP[] = {10, 'a', 'b', 'c'};
    StreamInPointer<BigEndian> in3(lyingP, 4);
    Str255 text = {2, 'o', 'k'};
    EXPECT_EQ(in3.ReadPString(text), eofErr);
    EXPECT_EQ(text[0], 2);
    EXPECT_EQ(text[1], 'o');

    // A longer name than the caller's string holds keeps its start and stays in step.
    const uint8_t longP[] = {5, 'a', 'b', 'c', 'd', 'e', 0x42};
    StreamInPointer<BigEndian> in4(longP, 7);
    Str31 small;
    EXPECT_EQ(in4.ReadPString(small, 3), noErr);
    // The stored length byte is the shortened one, 3, not the 5 from the record.
    EXPECT_EQ(Bytes(small, small + 4), (Bytes{3, 'a', 'b', 'c'}));
    uint8_t next = 0;
    in4 >> next;
    EXPECT_EQ(next, 0x42);

    const uint8_t six[6] = {};
    StreamInPointer<BigEndian> in5(six, 6);
    // 3 items of 2 bytes fit exactly into the 6 that are left, while 2 items of 4 bytes would need
    // 8.
    EXPECT_TRUE(in5.CheckCount(3, 2));
    EXPECT_FALSE(in5.CheckCount(2, 4));
    EXPECT_EQ(in5.GetError(), eofErr);
    EXPECT_FALSE(in5.CheckCount(-1, 1));
    // 0x40000000 * 4 is 2 to the power of 32, which becomes 0 in 32 bits and would then pass.
    EXPECT_FALSE(in5.CheckCount(0x40000000, 4));  // no overflow into a small product
    // Checking a count consumes nothing, whether it passes or not.
    EXPECT_EQ(in5.GetBytesLeft(), 6);
}

}  // namespace
