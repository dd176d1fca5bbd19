/*
 * Checks the stored form of the preferences: the byte layout of the record, how records of older
 * versions are read, what a refused or cut record leaves behind, and the hex text kept in an ini
 * file. The record cases turn a UserPrefs into bytes with Record, alter them or build others by
 * hand, and feed them back through Read. Comparing two records compares the stored fields at once,
 * but not the changed flag, which is no part of the record and is checked on its own. The ini
 * cases share one stored value, so their fixture clears it before and after each.
 */
#include "base/UserPrefs.h"
#include "base/Stream.h"
#include "base/IniPreferenceStore.h"
#include "port/IniFile.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

// Returns a copy of the written bytes, so the handle can be disposed of here and callers hold
// plain memory.
Bytes Record(UserPrefs& prefs)
{
    Handle h = nullptr;
    {
        // The inner scope destroys the stream before the handle's size is taken. That size must be
        // the bytes written, not the 512 passed here: DefaultRecordLayout expects exactly 85.
        StreamOutHandle<BigEndian> out(h, 512);
        UserPrefs::WriteToStream(out, prefs);
        EXPECT_EQ(out.GetError(), noErr);
    }
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    Bytes bytes(p, p + GetMemHandleSize(h));
    DisposeMemHandle(h);
    return bytes;
}

// Reads bytes into prefs; answers the stream's error word, and checks how much was consumed.
OSErr Read(const Bytes& bytes, UserPrefs& prefs, int32_t expectLeft = 0)
{
    StreamInPointer<BigEndian> in(bytes.data(), int32_t(bytes.size()));
    UserPrefs::ReadFromStream(in, prefs);
    // The bytes left over show where the reader stopped, which the error word alone does not. A
    // mismatch fails the test, yet the error word is still returned.
    EXPECT_EQ(in.GetBytesLeft(), expectLeft);
    return in.GetError();
}

// Big-endian record builder for older versions.
struct Builder {
    Bytes b;
    // High byte first; a negative value keeps its two's complement bits, so -7 becomes FF F9.
    Builder& I16(int v) { b.push_back(uint8_t(v >> 8)); b.push_back(uint8_t(v)); return *this; }
    Builder& U8(int v) { b.push_back(uint8_t(v)); return *this; }
    // Takes the bit pattern, not a float: 0x41C80000 is appended as 41 C8 00 00.
    Builder& F32(uint32_t bits) { for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(bits >> s)); return *this; }
};

// Version 4: the fields up to option7, without option11.
Builder Version4Start(int version)
{
    // Gives 20 bytes and stops where later versions insert option11, so a version 8 record can add
    // that field before AppendVersion4Rest.
    Builder r;
    r.I16(version).I16(720).I16(486).F32(0x41C80000 /* 25.0 */).I16(6).I16(1).U8(0).U8(1).I16(2).I16(1);
    return r;
}

// Twelve bytes: three 16-bit fields, then six one-byte ones ending with option7.
void AppendVersion4Rest(Builder& r)
{
    r.I16(0).I16(3).I16(4).U8(1).U8(1).U8(0).U8(1).U8(0).U8(1);
}

TEST(UserPrefsTest, DefaultRecordLayout)
{
    UserPrefs prefs;
    EXPECT_EQ(prefs.changed, 1);
    Bytes expected = {0x00, 0x0C, 0x02, 0x80, 0x01, 0xE0, 0x41, 0xEF, 0xC2, 0x8F,  // version 12, 640, 480, 29.97
                      0x00, 0x05, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00, 0x04,  // interpolation .. resolution
                      0x00, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,              // option11, image, 21, 22
                      0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00,              // monitor .. remember windows
                      0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 0x01, 0x00, 0x08, 0x00, 0x06,  // presets, grid
                      0x00, 0x01, 0x01, 0x01, 0x01, 0x02, 0x00, 0x01, 0x01,        // colour safe .. mask tracks
                      0x00, 0x04, 0x00, 0x01};                                     // toggle, option40, 4:3
    // The bytes spelled out end at offset 61; three rectangles of four 16-bit values add 24, which
    // makes 85.
    expected.resize(85, 0);  // three empty window rectangles
    Bytes bytes = Record(prefs);
    EXPECT_EQ(bytes, expected);

    UserPrefs back;
    // These fields are moved off their defaults first, so the records match below only if reading
    // really overwrites them.
    back.frameWidth = 1;
    back.previewAt4x3 = 0;
    back.windowRects[1].right = 5;
    back.changed = 0;
    EXPECT_EQ(Read(bytes, back), noErr);
    EXPECT_EQ(Record(back), bytes);
    EXPECT_EQ(back.changed, 0);  // reading leaves the flag alone
}

TEST(UserPrefsTest, ChangedFieldsRoundTrip)
{
    UserPrefs prefs;
    prefs.frameRate = 59.94f;
    prefs.option11 = -7;
    prefs.colorSafeOutput = 1;
    prefs.toggleInterpolation = 8;
    prefs.option40 = 2;
    // Rect is given as top, left, bottom, right; four different values expose a swapped pair.
    prefs.windowRects[2] = Rect{10, 20, 300, 400};
    UserPrefs back;
    EXPECT_EQ(Read(Record(prefs), back), noErr);
    EXPECT_EQ(back.frameRate, 59.94f);
    EXPECT_EQ(back.option11, -7);
    EXPECT_EQ(back.colorSafeOutput, 1);
    EXPECT_EQ(back.toggleInterpolation, 8);
    EXPECT_EQ(back.option40, 2);
    EXPECT_EQ(back.windowRects[2].top, 10);
    EXPECT_EQ(back.windowRects[2].left, 20);
    EXPECT_EQ(back.windowRects[2].bottom, 300);
    EXPECT_EQ(back.windowRects[2].right, 400);
}

TEST(UserPrefsTest, OlderRecordsLeaveLaterFieldsAlone)
{
    Builder r = Version4Start(4);
    AppendVersion4Rest(r);
    // 20 bytes from Version4Start and 12 from AppendVersion4Rest.
    ASSERT_EQ(r.b.size(), 32u);
    UserPrefs prefs;
    Bytes defaults = Record(prefs);
    EXPECT_EQ(Read(r.b, prefs), noErr);
    EXPECT_EQ(prefs.frameWidth, 720);
    EXPECT_EQ(prefs.frameRate, 25.0f);
    EXPECT_EQ(prefs.previewQuality, 2);
    EXPECT_EQ(prefs.previewImage, 0);
    EXPECT_EQ(prefs.option22, 4);
    EXPECT_EQ(prefs.option7, 1);
    EXPECT_EQ(prefs.snapToKeyFrames, 0);
    // Everything from option11 on, as far as the record lacks it, is still the default.
    EXPECT_EQ(prefs.option11, 3);
    Bytes after = Record(prefs);
    // In a current record the version 4 fields take 32 bytes and option11 two more, so from offset
    // 34 on nothing came from the old record and the defaults must still stand.
    EXPECT_EQ(Bytes(after.begin() + 34, after.end()), Bytes(defaults.begin() + 34, defaults.end()));
}

TEST(UserPrefsTest, VersionsSevenToNineCarryAFloatThatChangesNothing)
{
    Builder r = Version4Start(8);
    r.I16(9);  // option11
    AppendVersion4Rest(r);
    r.U8(0).U8(1).I16(3).I16(3).I16(1).I16(1).I16(4).I16(3);  // conform .. grid
    r.U8(1);                                                 // colour safe
    r.U8(0).U8(0).U8(0);                                     // option17, 15, 16
    // The float has to be consumed though its value is dropped. Otherwise its first byte, 0x42,
    // would land in option34 and bytes would be left over at the end.
    r.F32(0x42F60000);                                       // 123.0, dropped
    r.U8(0);                                                 // option34
    UserPrefs prefs;
    EXPECT_EQ(Read(r.b, prefs), noErr);
    EXPECT_EQ(prefs.option11, 9);
    EXPECT_EQ(prefs.gridColumns, 4);
    EXPECT_EQ(prefs.gridRows, 3);
    EXPECT_EQ(prefs.colorSafeOutput, 1);
    EXPECT_EQ(prefs.option16, 0);
    EXPECT_EQ(prefs.option34, 0);
    EXPECT_EQ(prefs.playbackMode, 2);
    EXPECT_EQ(prefs.toggleInterpolation, 4);
}

TEST(UserPrefsTest, RefusedVersionsChangeNothing)
{
    for (int version : {0, 13, -1}) {
        SCOPED_TRACE(version);
        UserPrefs source;
        // Differs from the default 640, so a reader that took fields before refusing the version
        // would be noticed.
        source.frameWidth = 320;
        Bytes bytes = Record(source);
        bytes[0] = uint8_t(version >> 8);
        bytes[1] = uint8_t(version);
        UserPrefs prefs;
        Bytes before = Record(prefs);
        // Only the version itself is consumed: 85 - 2 = 83 bytes stay unread.
        EXPECT_EQ(Read(bytes, prefs, 83), ioErr);
        EXPECT_EQ(Record(prefs), before);
    }
}

TEST(UserPrefsTest, CutRecordKeepsItsError)
{
    UserPrefs source;
    source.option11 = 42;
    source.previewImage = 9;
    Bytes bytes = Record(source);
    // Cut inside option11: the one-byte fields further on would still fit, but must not be read.
    bytes.resize(21);
    UserPrefs prefs;
    // Option11 occupies bytes 20 and 21, so the cut leaves half of it. That byte must stay unread,
    // and option11 keeps its default 3 instead of becoming 42 or a half-read value.
    EXPECT_EQ(Read(bytes, prefs, 1), eofErr);
    EXPECT_EQ(prefs.option11, 3);
    EXPECT_EQ(prefs.previewImage, 1);
    EXPECT_EQ(prefs.updateMonitor, 0);
}

TEST(UserPrefsTest, OnlyExactlyOneIsWrittenAsPreviewAt4x3)
{
    UserPrefs prefs;
    prefs.previewAt4x3 = 2;
    Bytes bytes = Record(prefs);
    // Byte 60 is the 4:3 flag, the last byte before the rectangles. A 2 in memory is stored as 0,
    // while a stored 7 is read as 1, so the two directions treat odd values differently.
    EXPECT_EQ(bytes[60], 0);
    bytes[60] = 7;
    EXPECT_EQ(Read(bytes, prefs), noErr);
    EXPECT_EQ(prefs.previewAt4x3, 1);
}

// Keeps what MarkChanged sends; param points at the 32-bit item number, which is copied during the
// call.
struct Recorder : UserPrefsListener {
    void ListenToMessage(int32_t message, void* param) override
    {
        messages.push_back(message);
        items.push_back(*static_cast<int32_t*>(param));
    }
    std::vector<int32_t> messages;
    std::vector<int32_t> items;
};

TEST(UserPrefsTest, ACopyCarriesEveryStoredField)
{
    // A whole record whose every field differs from its default.
    Builder r;
    r.I16(12);
    // The bytes run from 0x11 to 0x63, all different and none zero, so a field that a copy skips
    // or swaps changes the record.
    for (int i = 0; i < 83; ++i)
        r.U8(0x11 + i);
    ASSERT_EQ(r.b.size(), 85u);
    UserPrefs source;
    ASSERT_EQ(Read(r.b, source), noErr);
    Bytes expected = r.b;
    expected[60] = 1;  // the 4:3 flag is read as 1
    ASSERT_EQ(Record(source), expected);

    UserPrefs constructed(source);
    EXPECT_EQ(Record(constructed), expected);
    UserPrefs assigned;
    assigned = source;
    EXPECT_EQ(Record(assigned), expected);
}

TEST(UserPrefsTest, FrameSpecsOutOfRangeTakeTheirDefaults)
{
    // The items are the numbers returned for replaced fields: 2 for the width, 3 for the height, 5
    // for the rate, in that order.
    struct Case {
        int width, height;
        float rate;
        std::vector<int32_t> items;
    };
    // Comparisons with NaN are false, so a range check that only looks for too small or too large
    // would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {1, 1, 1.0f, {}},
        {UserPrefs::kMaxFrameWidth, 0x7FFF, 120.0f, {}},
        {0, 480, 29.97f, {2}},
        {UserPrefs::kMaxFrameWidth + 1, 0, 29.97f, {2, 3}},
        {640, -1, 0.5f, {3, 5}},
        {-5, 480, nan, {2, 5}},
        {640, 480, 120.5f, {5}},
    };
    for (const Case& c : cases) {
        UserPrefs prefs;
        prefs.frameWidth = int16_t(c.width);
        prefs.frameHeight = int16_t(c.height);
        prefs.frameRate = c.rate;
        prefs.changed = 0;
        EXPECT_EQ(prefs.ReplaceFrameSpecsOutOfRange(), c.items) << c.width << "x" << c.height << " at " << c.rate;
        EXPECT_EQ(prefs.frameWidth, UserPrefs::IsFrameWidthInRange(c.width) ? c.width : 640);
        EXPECT_EQ(prefs.frameHeight, UserPrefs::IsFrameHeightInRange(c.height) ? c.height : 480);
        EXPECT_EQ(prefs.frameRate, UserPrefs::IsFrameRateInRange(c.rate) ? c.rate : 29.97f);
        // Replacing values does not mark the preferences as changed; that is left to the caller.
        EXPECT_EQ(prefs.changed, 0);
    }
}

TEST(UserPrefsTest, MarkChangedTellsListenersOnlyWhenSetting)
{
    UserPrefs prefs;
    Recorder recorder;
    prefs.AddListener(&recorder);
    // Adding the same listener again must have no effect: one message is expected below, and a
    // single removal silences it.
    prefs.AddListener(&recorder);
    prefs.MarkChanged(false, 5);
    EXPECT_EQ(prefs.changed, 0);
    EXPECT_TRUE(recorder.items.empty());
    prefs.MarkChanged(true, 5);
    EXPECT_EQ(prefs.changed, 1);
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{FourCC('P', 'r', 'f', 's')});
    EXPECT_EQ(recorder.items, std::vector<int32_t>{5});

    UserPrefs copy(prefs);  // a copy has listeners of its own
    copy.MarkChanged(true, 6);
    EXPECT_EQ(recorder.items.size(), 1u);
    prefs.RemoveListener(&recorder);
    prefs.MarkChanged(true, 7);
    EXPECT_EQ(recorder.items.size(), 1u);
}

// The ini file's name comes from the engine's string lists, linked into this program.
class UserPrefsIniTest : public OwnResourcesTest {
protected:
    void SetUp() override
    {
        OwnResourcesTest::SetUp();
        // A null value deletes the key, so a record left by an earlier run cannot be loaded by a
        // test that expects none.
        WritePrivateProfileStringA("Preferences", "Hex", nullptr, "ZelkoFX.ini");
    }
    void TearDown() override
    {
        // The key is removed before the base class takes down its own set-up, the reverse of the
        // order in SetUp.
        WritePrivateProfileStringA("Preferences", "Hex", nullptr, "ZelkoFX.ini");
        OwnResourcesTest::TearDown();
    }
    static std::string StoredText()
    {
        // A record is 85 bytes, so its text needs 170 digits and a terminator; the zeroed buffer
        // also gives an empty string when the key is missing.
        char text[1024] = {};
        GetPrivateProfileStringA("Preferences", "Hex", "", text, sizeof text, "ZelkoFX.ini");
        return text;
    }
};

TEST_F(UserPrefsIniTest, RecordRoundTripsAsUpperCaseHex)
{
    UserPrefs prefs;
    prefs.frameWidth = 720;
    prefs.gridRows = 12;
    prefs.windowRects[0] = Rect{1, 2, 3, 4};
    ASSERT_EQ(IniPreferenceStore::SavePreferencesToIni(prefs), 0);

    std::string expected;
    for (uint8_t b : Record(prefs)) {
        const char digits[] = "0123456789ABCDEF";
        expected += digits[b >> 4];
        expected += digits[b & 15];
    }
    EXPECT_EQ(StoredText(), expected);

    UserPrefs loaded;
    EXPECT_EQ(IniPreferenceStore::LoadPreferencesFromIni(loaded), 0);
    EXPECT_EQ(Record(loaded), Record(prefs));
    // A successful load clears the flag, unlike ReadFromStream, which leaves it as it was.
    EXPECT_EQ(loaded.changed, 0);
}

TEST_F(UserPrefsIniTest, RefusedOrMissingRecordKeepsTheDefaults)
{
    UserPrefs prefs;
    EXPECT_NE(IniPreferenceStore::LoadPreferencesFromIni(prefs), 0);  // no value yet
    EXPECT_EQ(prefs.changed, 1);

    std::string text = "000D";  // version 13, then a whole record's worth of bytes
    // With the version this makes 170 digits, the length of a good record, so the version is the
    // only ground for refusal.
    text.append(83 * 2, '0');
    WritePrivateProfileStringA("Preferences", "Hex", text.c_str(), "ZelkoFX.ini");
    UserPrefs defaults;
    EXPECT_EQ(IniPreferenceStore::LoadPreferencesFromIni(prefs), ioErr);
    EXPECT_EQ(Record(prefs), Record(defaults));
    // A failed load, unlike a successful one, must not clear the flag.
    EXPECT_EQ(prefs.changed, 1);
}

}  // namespace
