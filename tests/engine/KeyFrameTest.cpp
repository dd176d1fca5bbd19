/*
 * Feeds hand-built big-endian records to KeyFrame::ReadStream and checks the values, locks, stream
 * errors and rewritten bytes that come out, then drives the editing calls for interpolation, lock
 * rings, snapping and handles. Bytes assembles a record, StreamInPointer reads it, and Write turns
 * a key back into bytes, so comparing two records also catches fields without an assertion of
 * their own. The version and failure tests loop over tables of OldRecord, and ExpectValues
 * compares a key's complete value set with a list of Held. Parameter ids are picked for their
 * behaviour: 1, 2 and 19 form one lock ring, 4 and 9 another, and 268 is a colour.
 */
#include "engine/KeyFrame.h"
#include "base/Stream.h"
#include "tests/support/TestHost.h"
#include "tests/support/WrittenBytes.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

namespace {

// Big-endian record bytes, built by hand.
struct Bytes {
    // The record so far. The calls below return an lvalue reference, so ending a chain with .b
    // copies the vector out before the temporary Bytes dies at the end of the expression.
    std::vector<uint8_t> b;
    Bytes& u8(uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // Goes through uint16_t so that negative numbers split into bytes predictably: -1 gives FF FF,
    // the end marker of the int16 id versions.
    Bytes& i16(int16_t v)
    {
        uint16_t u = uint16_t(v);
        return u8(uint8_t(u >> 8)).u8(uint8_t(u));
    }
    // Chaining fixes the order, high byte first. Separate calls inside one argument list would
    // have no such guarantee.
    Bytes& u32(uint32_t v) { return u8(uint8_t(v >> 24)).u8(uint8_t(v >> 16)).u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    // Copies the bits rather than converting the number, so 1.0f becomes 3F 80 00 00 and a NaN can
    // be put into a record as well.
    Bytes& f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return u32(u);
    }
    // A value record without handles.
    Bytes& value(float v, int16_t interpolation, int16_t locked = 0) { return f32(v).i16(interpolation).i16(locked); }
    // Header of versions 7 and later (spare, legacy lock bits, time, selected).
    Bytes& header(int16_t version, int16_t lockBits, float time, uint8_t selected)
    {
        return i16(version).u8(0).i16(lockBits).f32(time).u8(selected);
    }
    // Header of versions 1 to 6 (no selected byte).
    Bytes& oldHeader(int16_t version, int16_t lockBits, float time) { return i16(version).u8(0).i16(lockBits).f32(time); }
};

// Uses EXPECT, not ASSERT, because a function that returns a value cannot contain a fatal
// assertion. After a failure the bytes are still returned and the test goes on.
std::vector<uint8_t> Write(const KeyFrame& key)
{
    OSErr error = noErr;
    std::vector<uint8_t> bytes = RecordOf(key, &error);
    EXPECT_EQ(error, noErr);
    return bytes;
}

// The expected state of one held value; handle offsets are not part of it and are checked
// separately.
struct Held {
    int32_t id;
    int16_t interpolation;
    bool locked;
    float value;
};

// Order in the list does not matter, since each id is looked up. A fatal failure in here leaves
// this function only; the calling test continues.
void ExpectValues(const KeyFrame& key, std::initializer_list<Held> expected)
{
    // Comparing the counts first is what exposes values the key should not hold, such as a ring
    // member added by mistake. The loop below would never look at them.
    ASSERT_EQ(key.GetValues().size(), expected.size());
    for (const Held& e : expected) {
        SCOPED_TRACE(e.id);
        const ParamValue* v = key.FindValue(e.id);
        // Must be fatal: the lines after it dereference v.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetInterpolation(), e.interpolation);
        EXPECT_EQ(v->IsLocked(), e.locked);
        // Allows a few units of rounding, because old versions are converted by arithmetic such as
        // 1000 * 0.1 or 0.4 / 2.
        EXPECT_FLOAT_EQ(v->GetFloatValue(), e.value);
    }
}

// A new host: 30 frames, default interpolation Linear.
class KeyFrameTest : public testing::Test {
protected:
    // Built anew for each test and destroyed after the keys in the test body, which hold a pointer
    // to it.
    TestHost host;
};

// ---- Records ----

TEST_F(KeyFrameTest, CurrentRecordRoundTripsByteForByte)
{
    KeyFrame key(&host);
    key.SetTime(0.25f);
    key.SetSelected(true);
    key.SetSpare(7);
    // Two different bytes, so a swapped field would show.
    key.SetLegacyLockBits(0x1234);
    key.SetInterpolation(3, kInterpLinear);
    key.SetValue(3, FloatToBits(42.5f));
    // Set before 6 and 7 but expected after them: the record lists values by ascending id,
    // whatever the order of the calls.
    key.SetInterpolation(268, kInterpHold);  // colour FF FF FF FF
    key.SetInterpolation(6, kInterpEaseInOut);
    // The four offsets are exact binary fractions and all different, so rounding cannot blur the
    // comparison and exchanged slots would be noticed.
    key.SetHandleOffset(6, 0, 1.5f);
    key.SetHandleOffset(6, 1, -2.0f);
    key.SetHandleOffset(6, 2, 0.125f);
    key.SetHandleOffset(6, 3, -0.0625f);
    // Swapped, these bits look like a signalling NaN: they must still travel untouched.
    key.SetInterpolation(7, kInterpLinear);
    key.SetValue(7, 0x3F80807Fu);

    // A 10-byte header, then 12 bytes per value (id, bits, interpolation, locked), 16 more for the
    // four handles of an Ease In/Out value, and id 0 as the end marker: 10 + 3 * 12 + 28 + 4 = 78
    // bytes. Ids 6 and 268 were given no value, so their defaults 0 and FFFFFFFF appear.
    const std::vector<uint8_t> expected = Bytes()
        .i16(13).u8(7).i16(0x1234).f32(0.25f).u8(1)
        .i32(3).value(42.5f, kInterpLinear)
        .i32(6).f32(0.0f).i16(kInterpEaseInOut).i16(0).f32(1.5f).f32(-2.0f).f32(0.125f).f32(-0.0625f)
        .i32(7).u32(0x3F80807Fu).i16(kInterpLinear).i16(0)
        .i32(268).u32(0xFFFFFFFFu).i16(kInterpHold).i16(0)
        .i32(0).b;
    const std::vector<uint8_t> written = Write(key);
    EXPECT_EQ(written, expected);

    StreamInPointer<BigEndian> in(written.data(), int32_t(written.size()));
    KeyFrame copy(&host);
    ASSERT_TRUE(copy.ReadStream(in));
    // The end marker must be consumed too, or whatever follows the record in a longer stream would
    // be read from the wrong place.
    EXPECT_EQ(in.GetBytesLeft(), 0);
    // Writing the copy again covers the spare byte and the legacy lock bits, which are not queried
    // here.
    EXPECT_EQ(Write(copy), expected);
    EXPECT_EQ(copy.GetValue(7), 0x3F80807Fu);
    EXPECT_EQ(copy.GetColorValue(268), 0xFFFFFFFFu);
    EXPECT_TRUE(copy.IsSelected());
}

// One table row, used for good and for refused records. The initializer_list does not own its
// elements; they live as long as the local table does, so a row must not be copied to somewhere
// that outlives it.
struct OldRecord {
    const char* what;
    std::vector<uint8_t> bytes;
    std::initializer_list<Held> values;
    bool selected;
};

TEST_F(KeyFrameTest, OlderVersionsReadIntoCurrentValues)
{
    // Ids in versions 2 to 12 are stored one too low, so 85 is read as 86. Version 1 has no ids
    // but a byte count: 20 / 8 gives two records, the remainder is ignored, and they become ids 1
    // and 2. In the v7 position case one stored record yields two values, as 9 is created from 4.
    // In the v12 case the 55 after the marker would cause a short read if reading went on. In the
    // v13 case the dropped id 284 must still have its 8 bytes consumed for the next id to line up.
    const OldRecord records[] = {
        {"v1: N / 8 records for ids 1, 2, ...",
         Bytes().oldHeader(1, 0, 0.5f).i16(20).value(150, kInterpLinear).value(200, kInterpHold).b,
         {{1, kInterpLinear, false, 150}, {2, kInterpHold, false, 200}}, false},
        {"v1: an interpolation of 0 drops the record",
         Bytes().oldHeader(1, 0, 0.5f).i16(16).value(150, kInterpNone).value(200, kInterpHold).b,
         {{2, kInterpHold, false, 200}}, false},
        {"v2: int16 ids one less; phases negated",
         Bytes().oldHeader(2, 0, 0.5f).i16(85).value(30, kInterpLinear).i16(77).value(-45, kInterpLinear).i16(-1).b,
         {{86, kInterpLinear, false, -30}, {78, kInterpLinear, false, 45}}, false},
        {"v3: span halved, phase kept",
         Bytes().oldHeader(3, 0, 0.5f).i16(66).value(0.4f, kInterpLinear).i16(85).value(30, kInterpLinear).i16(-1).b,
         {{67, kInterpLinear, false, 0.2f}, {86, kInterpLinear, false, 30}}, false},
        {"v4: scatter scaled by 0.1",
         Bytes().oldHeader(4, 0, 0.5f).i16(209).value(1000, kInterpLinear).i16(66).value(0.4f, kInterpLinear)
             .i16(-1).b,
         {{210, kInterpLinear, false, 100}, {67, kInterpLinear, false, 0.4f}}, false},
        {"v5: scatter kept",
         Bytes().oldHeader(5, 0, 0.5f).i16(209).value(1000, kInterpLinear).i16(-1).b,
         {{210, kInterpLinear, false, 1000}}, false},
        {"v6: int32 ids, still no selected byte",
         Bytes().oldHeader(6, 0, 0.5f).i32(282).value(250, kInterpLinear).i32(-1).b,
         {{283, kInterpLinear, false, 250}}, false},
        {"v7 bit 1: position locked, pivot follows it",
         Bytes().header(7, 2, 0.5f, 1).i32(3).value(0.25f, kInterpLinear).i32(-1).b,
         {{4, kInterpLinear, true, 0.25f}, {9, kInterpLinear, true, 0.25f}}, true},
        {"v7 bits 0 and 2: scale and first crop locked, unset bit 0 clears",
         Bytes().header(7, 1 | 4, 0.5f, 0).i32(0).value(100, kInterpLinear).i32(1).value(90, kInterpLinear, 0)
             .i32(23).value(0.1f, kInterpLinear).i32(27).value(0.1f, kInterpLinear, 1).i32(-1).b,
         {{1, kInterpLinear, true, 100}, {2, kInterpLinear, true, 90}, {24, kInterpLinear, true, 0.1f},
          {28, kInterpLinear, false, 0.1f}}, false},
        {"v7 without bit 0: stored scale lock cleared",
         Bytes().header(7, 0, 0.5f, 0).i32(0).value(100, kInterpLinear, 1).i32(-1).b,
         {{1, kInterpLinear, false, 100}}, false},
        {"v8: legacy bits no longer apply",
         Bytes().header(8, 2 | 4, 0.5f, 0).i32(3).value(0.25f, kInterpLinear).i32(23).value(0.1f, kInterpLinear)
             .i32(-1).b,
         {{4, kInterpLinear, false, 0.25f}, {24, kInterpLinear, false, 0.1f}}, false},
        {"v12: ids 0 and 3 stored, end marker -1",
         Bytes().header(12, 0, 0.5f, 0).i32(0).value(120, kInterpLinear).i32(3).value(0.7f, kInterpHold).i32(-1)
             .i32(55).b,
         {{1, kInterpLinear, false, 120}, {4, kInterpHold, false, 0.7f}}, false},
        {"v13: unknown id dropped, later entry replaces, ids as stored",
         Bytes().header(13, 0, 0.5f, 0).i32(284).value(1, kInterpLinear).i32(3).value(10, kInterpLinear)
             .i32(3).value(20, kInterpHold).i32(0).b,
         {{3, kInterpHold, false, 20}}, false},
    };
    for (const OldRecord& r : records) {
        SCOPED_TRACE(r.what);
        StreamInPointer<BigEndian> in(r.bytes.data(), int32_t(r.bytes.size()));
        KeyFrame key(&host);
        key.SetSelected(true);  // versions without the byte leave the key unselected
        ASSERT_TRUE(key.ReadStream(in));
        EXPECT_EQ(in.GetError(), noErr);
        EXPECT_EQ(key.GetTime(), 0.5f);
        EXPECT_EQ(key.IsSelected(), r.selected);
        // Runs last because it checks the converted ids and numbers, which mean little if the
        // header checks above have failed.
        ExpectValues(key, r.values);
    }
}

TEST_F(KeyFrameTest, HandlesAreReadWhenInterpolationIsEightOrMoreUnsigned)
{
    // Interpolation -1 reads as 65535: the record carries handles.
    const std::vector<uint8_t> bytes = Bytes().header(13, 0, 0.5f, 0)
        .i32(6).f32(10).i16(-1).i16(0).f32(1).f32(2).f32(3).f32(-4)
        .i32(7).value(5, kInterpLinear).i32(0).b;
    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    KeyFrame key(&host);
    // With a signed comparison -1 would be below 8, the 16 handle bytes would be taken for further
    // ids and values, and id 7 would be lost.
    ASSERT_TRUE(key.ReadStream(in));
    EXPECT_EQ(key.GetHandleOffset(6, 3), -4.0f);
    EXPECT_EQ(key.GetFloatValue(7), 5.0f);
    // Handles of a record without them keep the new-value offsets.
    EXPECT_EQ(key.GetHandleOffset(7, 0), 0.0f);
    EXPECT_EQ(key.GetHandleOffset(7, 2), 0.1f);
    // The writer has to apply the same unsigned rule, otherwise the handles of id 6 would be
    // missing from the output.
    EXPECT_EQ(Write(key), bytes);
}

// What a stored value may be: a number that is not finite becomes the parameter's default, and
// the value is held to the range (widened to a default outside it). Colours keep their bits, and so
// does an id without a description, whose value may be a colour word.
TEST_F(KeyFrameTest, StoredValuesAreHeldToNumbersInTheirRange)
{
    // Infinities are replaced by the default, not clamped: for id 46, -inf must give 50 although
    // the lower limit is 0. The finite test therefore has to come before the range.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Equals 196609. With no description there is neither a default nor a range, so even NaN and
    // infinity must pass through. The word FF9A4020 is a plausible colour and at the same time a
    // NaN when seen as a float.
    const int32_t hosted = 3 * 65536 + 1;  // no plug-in describes it here
    // One stored number and the number expected after reading. For id 140 the default 0 lies below
    // the minimum 10, so the limits become 0 to 140: -3 gives 0, 5 stays 5 and 1e9 gives 140.
    struct Case {
        int32_t id;
        float stored;
        float read;
    } cases[] = {
        {46, nan, 50.0f},       // "Radius" 0 to 100, default 50
        {46, inf, 50.0f},
        {46, -inf, 50.0f},
        {46, 1e30f, 100.0f},
        {46, -5.0f, 0.0f},
        {46, 42.5f, 42.5f},
        {46, 1e-40f, 1e-40f},   // a denormal inside the range stays
        {140, 0.0f, 0.0f},      // "Chaos" 10 to 140 with default 0: the default is kept
        {140, -3.0f, 0.0f},
        {140, 5.0f, 5.0f},
        {140, 1e9f, 140.0f},
        {282, 1e5f, 500.0f},    // "FrameSize" 0 to 500
        {48, nan, 45.0f},       // "Direction", default 45
        {hosted, nan, nan},
        {hosted, BitsToFloat(0xFF9A4020u), BitsToFloat(0xFF9A4020u)},
        {hosted, -inf, -inf},
        {hosted, 1e30f, 1e30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.stored);
        const std::vector<uint8_t> bytes = Bytes().header(13, 0, 0.5f, 0).i32(c.id).value(c.stored, kInterpLinear)
            .i32(0).b;
        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        KeyFrame key(&host);
        ASSERT_TRUE(key.ReadStream(in));
        ASSERT_TRUE(key.HasParam(c.id));
        // Compares bits because NaN is unequal to itself, and because a float comparison would not
        // notice a changed NaN payload.
        EXPECT_EQ(FloatToBits(key.GetFloatValue(c.id)), FloatToBits(c.read));
    }

    // Handles that are not numbers become a fresh value's; a colour's bits are never looked at.
    const std::vector<uint8_t> bytes = Bytes().header(13, 0, 0.5f, 0)
        .i32(6).f32(10).i16(kInterpEaseInOut).i16(0).f32(nan).f32(-inf).f32(inf).f32(-0.5f)
        .i32(268).u32(0x7FC00001u).i16(kInterpLinear).i16(0).i32(0).b;
    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    KeyFrame key(&host);
    ASSERT_TRUE(key.ReadStream(in));
    // Each offset is judged on its own: the stored nan, -inf, inf, -0.5 become 0, 0, 0.1, -0.5, so
    // the one valid number survives beside three replaced ones.
    EXPECT_EQ(key.GetHandleOffset(6, 0), 0.0f);
    EXPECT_EQ(key.GetHandleOffset(6, 1), 0.0f);
    EXPECT_EQ(key.GetHandleOffset(6, 2), 0.1f);
    EXPECT_EQ(key.GetHandleOffset(6, 3), -0.5f);
    EXPECT_EQ(key.GetValue(268), 0x7FC00001u);
}

// Hosted plug-ins' parameters (module id x 65536 + index, a point's Y 1000 above) travel with the
// keys, byte for byte; ids no parameter can have are still dropped.
TEST_F(KeyFrameTest, HostedParameterIdsSurviveAndUnknownIdsAreDropped)
{
    // The accepted extremes: pointY is the Y of the point with index 2, and lastModule combines
    // the highest module id, 255, with the highest index, 1999.
    const int32_t slider = 42 * 65536 + 1, pointY = 42 * 65536 + 1002, lastModule = 255 * 65536 + 1999;
    // Listed by ascending id, the order in which a key writes its values; otherwise the byte
    // comparison would fail on order alone.
    const std::vector<uint8_t> kept = Bytes().header(13, 0, 0.5f, 0)
        .i32(3).value(10, kInterpLinear)
        .i32(slider).value(12.5f, kInterpLinear)
        .i32(pointY).value(0.25f, kInterpHold)
        .i32(lastModule).value(-7, kInterpLinear)
        .i32(0).b;
    {
        StreamInPointer<BigEndian> in(kept.data(), int32_t(kept.size()));
        KeyFrame key(&host);
        ASSERT_TRUE(key.ReadStream(in));
        EXPECT_EQ(Write(key), kept);
    }
    // Values just outside the accepted ids: index 2000 is one too high, as is module 256, and
    // module 0 with index 1999 is simply the plain id 1999. In version 13 a negative id is not an
    // end marker, so -5 is dropped like the others.
    const int32_t unknown[] = {284, 65535, 42 * 65536 + 2000, 256 * 65536, -5, 0 * 65536 + 1999};
    for (int32_t id : unknown) {
        SCOPED_TRACE(id);
        const std::vector<uint8_t> bytes = Bytes().header(13, 0, 0.5f, 0).i32(id).value(1, kInterpLinear)
            .i32(3).value(10, kInterpLinear).i32(0).b;
        StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
        KeyFrame key(&host);
        ASSERT_TRUE(key.ReadStream(in));
        // Finding id 3 intact shows that the dropped record was skipped by its full length.
        ExpectValues(key, {{3, kInterpLinear, false, 10}});
    }
}

TEST_F(KeyFrameTest, RefusedOrShortRecordsLeaveTheKeyFrameUnchanged)
{
    // Versions outside 1 to 13 are refused; the other rows run out of bytes. A v1 count of 8000
    // announces 1000 records where one exists. In the next row the count of 16 matches the bytes
    // present, but the first record is Ease In/Out and needs 16 bytes of handles when 8 are left.
    // The values and selected columns are not used here.
    const OldRecord bad[] = {
        {"version 14", Bytes().header(14, 0, 0.1f, 0).i32(0).b, {}, false},
        {"version 0", Bytes().header(0, 0, 0.1f, 0).i32(0).b, {}, false},
        {"cut inside a value record", Bytes().header(13, 0, 0.1f, 0).i32(3).f32(1).i16(kInterpLinear).b, {}, false},
        {"no end marker", Bytes().header(13, 0, 0.1f, 0).i32(3).value(1, kInterpLinear).b, {}, false},
        {"cut inside the handles", Bytes().header(13, 0, 0.1f, 0).i32(6).value(1, kInterpEaseInOut).f32(0).f32(0).b,
         {}, false},
        {"v1 count beyond the record", Bytes().oldHeader(1, 0, 0.1f).i16(8 * 1000).value(1, kInterpLinear).b, {},
         false},
        {"v1 count right but records short",
         Bytes().oldHeader(1, 0, 0.1f).i16(16).value(1, kInterpEaseInOut).value(2, kInterpLinear).b, {}, false},
        {"header only", Bytes().i16(13).u8(0).i16(0).b, {}, false},
    };
    for (const OldRecord& r : bad) {
        SCOPED_TRACE(r.what);
        KeyFrame key(&host);
        // Differs from the 0.1 in the bad headers, so a header applied before the rest was read
        // would change the bytes compared below.
        key.SetTime(0.75f);
        key.SetInterpolation(3, kInterpLinear);
        const std::vector<uint8_t> before = Write(key);
        StreamInPointer<BigEndian> in(r.bytes.data(), int32_t(r.bytes.size()));
        EXPECT_FALSE(key.ReadStream(in));
        // Failure is reported twice, by the return value and in the stream, and callers may look
        // at either.
        EXPECT_NE(in.GetError(), noErr);
        EXPECT_EQ(Write(key), before);
    }
    // The version error is 5, the short ones -39.
    const std::vector<uint8_t> v14 = Bytes().header(14, 0, 0.1f, 0).i32(0).b;
    StreamInPointer<BigEndian> in(v14.data(), int32_t(v14.size()));
    KeyFrame key(&host);
    key.ReadStream(in);
    EXPECT_EQ(in.GetError(), 5);
    const std::vector<uint8_t> cut = Bytes().header(13, 0, 0.1f, 0).i32(3).b;
    StreamInPointer<BigEndian> in2(cut.data(), int32_t(cut.size()));
    key.ReadStream(in2);
    EXPECT_EQ(in2.GetError(), eofErr);
}

// ---- Values and lock rings ----

TEST_F(KeyFrameTest, SetInterpolationCarriesTheLockRing)
{
    KeyFrame key(&host);
    // Keying one member of a locked ring creates the others with the same interpolation, so one
    // call yields three values.
    key.SetInterpolation(1, kInterpLinear);
    ExpectValues(key, {{1, kInterpLinear, true, 100}, {2, kInterpLinear, true, 100}, {19, kInterpLinear, true, 100}});
    key.SetInterpolation(19, kInterpHold);
    EXPECT_EQ(key.GetInterpolation(1), kInterpHold);
    // Removal follows the ring as well: clearing 2 also removes 1 and 19.
    key.SetInterpolation(2, kInterpNone);
    EXPECT_TRUE(key.GetValues().empty());

    // A ring member already keyed unlocked keeps the new one unlocked and alone.
    KeyFrame other(&host);
    // PutFloatValue adds just the id it is given, without 1 and 19. That is how a ring can end up
    // partly held.
    other.PutFloatValue(2, 80.0f);
    other.SetLocked(2, false);
    // The unlocked 2 decides for the newcomer: 1 is added unlocked, 2 keeps Linear, and 19 is not
    // created.
    other.SetInterpolation(1, kInterpAccelerate);
    ExpectValues(other, {{1, kInterpAccelerate, false, 100}, {2, kInterpLinear, false, 80}});
    // Removing an unlocked member removes only it.
    other.SetInterpolation(1, kInterpNone);
    ExpectValues(other, {{2, kInterpLinear, false, 80}});
}

TEST_F(KeyFrameTest, SetValueReachesHeldLockedMembersOnly)
{
    KeyFrame key(&host);
    key.SetInterpolation(4, kInterpLinear);  // adds 9 too
    key.SetFloatValue(4, 0.3f);
    EXPECT_EQ(key.GetFloatValue(4), 0.3f);
    EXPECT_EQ(key.GetFloatValue(9), 0.3f);

    KeyFrame alone(&host);
    alone.PutFloatValue(4, 0.1f);  // no ring, default interpolation
    EXPECT_EQ(alone.GetInterpolation(4), kInterpLinear);
    EXPECT_FALSE(alone.HasParam(9));
    // Setting a value updates ring members already held but never creates one, so 9 stays absent,
    // in contrast to SetInterpolation above.
    alone.SetFloatValue(4, 0.3f);
    EXPECT_EQ(alone.GetFloatValue(4), 0.3f);
    EXPECT_FALSE(alone.HasParam(9));
    alone.SetFloatValue(5, 0.3f);  // not held: nothing
    EXPECT_FALSE(alone.HasParam(5));
    EXPECT_EQ(alone.GetFloatValue(5), 0.0f);
}

TEST_F(KeyFrameTest, LockQueriesAndSetLocked)
{
    KeyFrame key(&host);
    // Nothing is held yet, so the answer comes from the parameter's description.
    EXPECT_TRUE(key.IsLocked(9));    // description flag
    EXPECT_FALSE(key.IsLocked(153)); // ring with flag 0
    key.PutFloatValue(4, 0.2f);
    key.SetLocked(4, false);
    // 9 itself is not held; the unlocked 4 answers for it and overrides the description flag that
    // gave true above.
    EXPECT_FALSE(key.IsLocked(9));  // first held ring member decides

    key.PutFloatValue(9, 0.9f);
    key.SetInterpolation(4, kInterpAccelerate);
    // Locking brings the ring into line with the member named in the call: 9 gives up its own 0.9
    // for the 0.2 of 4.
    key.SetLocked(4, true);
    ExpectValues(key, {{4, kInterpAccelerate, true, 0.2f}, {9, kInterpAccelerate, true, 0.2f}});
    key.SetLocked(7, true);  // not held: nothing
    EXPECT_FALSE(key.HasParam(7));
}

TEST_F(KeyFrameTest, ToggleUsesTheHostDefaultInterpolation)
{
    KeyFrame key(&host);
    key.ToggleParam(3);
    EXPECT_EQ(key.GetInterpolation(3), kInterpLinear);
    EXPECT_EQ(key.GetFloatValue(3), 100.0f);
    key.ToggleParam(3);
    EXPECT_FALSE(key.HasParam(3));
    // 268 is not held at this point, so the call has to create the value as well as set it.
    key.SetValueWithDefaultInterpolation(268, 0xFF102030u);
    EXPECT_EQ(key.GetColorValue(268), 0xFF102030u);
}

TEST_F(KeyFrameTest, SnapToFrameRoundsHalvesAwayAndClamps)
{
    // Times are fractions of the 30 frames. 0.4833 * 30 = 14.499 rounds to 14, -0.3 rounds to 0,
    // and 30.6 rounds to 31 but is held to 30 / 30 = 1. Exactly half a frame goes up to frame 1,
    // where rounding to even would give 0.
    const struct {
        float time, snapped;
    } cases[] = {{0.4833f, 14.0f / 30.0f}, {-0.01f, 0.0f}, {1.02f, 1.0f}, {0.5f / 30.0f, 1.0f / 30.0f}};
    for (const auto& c : cases) {
        KeyFrame key(&host);
        key.SetTime(c.time);
        key.SnapToFrame();
        EXPECT_FLOAT_EQ(key.GetTime(), c.snapped) << c.time;
    }
}

TEST_F(KeyFrameTest, CopyKeepsEveryField)
{
    KeyFrame key(&host);
    key.SetTime(0.3f);
    key.SetSelected(true);
    key.SetSpare(3);
    // Ease In/Out is needed for the offset set next to appear in the record; with Linear the byte
    // comparison would not see the handles.
    key.SetInterpolation(1, kInterpEaseInOut);
    key.SetHandleOffset(1, 0, 4.0f);
    KeyFrame copy(key);
    EXPECT_EQ(Write(copy), Write(key));
    // The host is not part of the record, so it needs its own check. Both keys refer to the same
    // one.
    EXPECT_EQ(copy.GetHost(), &host);
}

// ---- Handles ----

TEST(ParamValueHandleTest, HandleRules)
{
    // Offsets 0 and 1 belong to the value of the after- and before-handle, 2 and 3 to their times.
    // GetHandle adds the offset to the value for the first pair and to the key time passed in for
    // the second.
    ParamValue v(3, kInterpLinear);  // value 100
    EXPECT_EQ(v.GetHandle(0, 0.5f), 100.0f);  // not Ease In/Out: base only
    EXPECT_EQ(v.GetHandle(2, 0.5f), 0.5f);
    v.SetInterpolation(kInterpEaseInOut);
    // A new value's time offset is 0.1, hence 0.5 + 0.1. It was already there under Linear but did
    // not count.
    EXPECT_FLOAT_EQ(v.GetHandle(2, 0.5f), 0.6f);
    // 0.4 - 0.5 = -0.1 would put the handle on the wrong side of its key, so the offset is held at
    // 0. The before-handle below is limited the other way round.
    v.SetHandle(2, 0.4f, 0.5f);  // after-handle before the key
    EXPECT_EQ(v.GetHandleOffset(2), 0.0f);
    v.SetHandle(3, 0.6f, 0.5f);  // before-handle after the key
    EXPECT_EQ(v.GetHandleOffset(3), 0.0f);
    // Value offsets have no such limit: 90 - 100 = -10 is kept as it is.
    v.SetHandle(0, 90.0f, 0.5f);
    EXPECT_EQ(v.GetHandleOffset(0), -10.0f);
    // Takes an offset, not a position, and writes its negative to the opposite handle.
    v.SetMirroredHandle(1, 7.0f);
    EXPECT_EQ(v.GetHandleOffset(1), 7.0f);
    EXPECT_EQ(v.GetHandleOffset(0), -7.0f);

    ParamValue empty;
    EXPECT_EQ(empty.GetHandleOffset(0), -0.2f);
    EXPECT_EQ(empty.GetHandleOffset(1), 0.2f);
}

TEST_F(KeyFrameTest, CurveHandleAlignsTheOppositeHandle)
{
    // Opacity: display range 0..100, value 100, key at 0.5, offsets (0, 0, 0.1, -0.1).
    KeyFrame key(&host);
    key.SetInterpolation(3, kInterpEaseInOut);
    // Drags the after-handle by 0.2 in time and 10 in value. The value part is divided by the
    // display range, 10 / 100 = 0.1, so that both axes can be combined into one length.
    key.SetCurveHandle(3, 0, 0.7f, 110.0f, kHandleSmooth);
    // tA = 0.2, vA = 0.1, opposite length 0.1: k = sqrt(0.01 / 0.05).
    EXPECT_NEAR(key.GetHandleOffset(3, 2), 0.2f, 1e-6);
    EXPECT_NEAR(key.GetHandleOffset(3, 0), 10.0f, 1e-5);
    // Smooth turns the opposite handle to point directly away while keeping its length of 0.1.
    // With k = 0.447 its time offset is -0.2 * 0.447 = -0.089, and its value offset is -0.1 *
    // 0.447 * 100 = -4.47.
    EXPECT_NEAR(key.GetHandleOffset(3, 3), -0.2 / std::sqrt(5.0), 1e-6);
    EXPECT_NEAR(key.GetHandleOffset(3, 1), -10.0 / std::sqrt(5.0), 1e-5);

    // Symmetric copies the length too: the before-handle moves by -0.3 and -30, so the
    // after-handle becomes 0.3 and 30.
    key.SetCurveHandle(3, 1, 0.2f, 70.0f, kHandleSymmetric);
    EXPECT_NEAR(key.GetHandleOffset(3, 3), -0.3f, 1e-6);
    EXPECT_NEAR(key.GetHandleOffset(3, 1), -30.0f, 1e-5);
    EXPECT_NEAR(key.GetHandleOffset(3, 2), 0.3f, 1e-6);
    EXPECT_NEAR(key.GetHandleOffset(3, 0), 30.0f, 1e-5);

    key.SetCurveHandle(3, 0, 0.6f, 105.0f, 1);  // other modes leave the opposite handle
    EXPECT_NEAR(key.GetHandleOffset(3, 3), -0.3f, 1e-6);
    EXPECT_NEAR(key.GetHandleOffset(3, 1), -30.0f, 1e-5);
}

TEST_F(KeyFrameTest, HandleDraggedOntoItsKeyLeavesTheOppositeOne)
{
    KeyFrame key(&host);
    key.SetInterpolation(3, kInterpEaseInOut);
    key.SetHandleOffset(3, 1, -3.0f);
    key.SetHandleOffset(3, 3, -0.05f);
    // The handle lands on the key at (0.5, 100), so its length is 0 and it has no direction.
    // Scaling by a ratio to that length would divide by zero and put NaN into the opposite
    // offsets, so these stay as they were.
    key.SetCurveHandle(3, 0, 0.5f, 100.0f, kHandleSmooth);  // zero length
    EXPECT_EQ(key.GetHandleOffset(3, 1), -3.0f);
    EXPECT_EQ(key.GetHandleOffset(3, 3), -0.05f);

    key.SetInterpolation(113, kInterpEaseInOut);
    key.SetInterpolation(114, kInterpEaseInOut);
    key.SetHandleOffset(113, 1, -0.3f);
    key.SetHandleOffset(114, 1, 0.4f);
    // The same case for a point, whose two coordinates are separate parameters, both at 0.5.
    key.SetPointHandle(0, 113, 114, 0.5f, 0.5f, kHandleSmooth);
    EXPECT_EQ(key.GetHandleOffset(113, 1), -0.3f);
    EXPECT_EQ(key.GetHandleOffset(114, 1), 0.4f);
    // Looks through all held values and all four offsets, so a NaN in a slot not checked above is
    // found too.
    for (const auto& entry : key.GetValues())
        for (int16_t i = 0; i < 4; ++i)
            EXPECT_FALSE(std::isnan(entry.second.GetHandleOffset(i))) << entry.first;
}

TEST_F(KeyFrameTest, PointHandleKeepsTheOppositeLength)
{
    KeyFrame key(&host);
    key.SetInterpolation(113, kInterpEaseInOut);  // both at 0.5
    key.SetInterpolation(114, kInterpEaseInOut);
    key.SetHandleOffset(113, 1, -0.3f);
    key.SetHandleOffset(114, 1, 0.4f);  // length 0.5
    // The offsets here are distances from 0.5 in the two coordinates; time plays no part. The
    // opposite handle becomes -0.5 * (0.6, 0.8) = (-0.3, -0.4): its length stays 0.5 while the
    // sign of its second coordinate flips.
    key.SetPointHandle(0, 113, 114, 1.1f, 1.3f, kHandleSmooth);  // (0.6, 0.8), length 1: k = 0.5
    EXPECT_NEAR(key.GetHandleOffset(113, 1), -0.3f, 1e-6);
    EXPECT_NEAR(key.GetHandleOffset(114, 1), -0.4f, 1e-6);
    // Dragging handle 1 works in the other direction: handle 0 loses its (0.6, 0.8) and becomes
    // the exact negative, (0.1, 0.2).
    key.SetPointHandle(1, 113, 114, 0.4f, 0.3f, kHandleSymmetric);  // (-0.1, -0.2)
    EXPECT_NEAR(key.GetHandleOffset(113, 0), 0.1f, 1e-6);
    EXPECT_NEAR(key.GetHandleOffset(114, 0), 0.2f, 1e-6);
}

}  // namespace
