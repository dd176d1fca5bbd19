// The ini tests use the real ZelkoFX.ini of the test prefix's Windows folder.
#include "base/IniPreferenceStore.h"
#include "port/IniFile.h"
#include "base/UserPrefs.h"
#include "port/MemoryHandles.h"
#include "tests/support/OwnResourcesTest.h"
#include <gtest/gtest.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The caller owns the result and must dispose of it. The copy is skipped for an empty vector,
// whose data pointer may be null.
Handle HandleOf(const std::vector<uint8_t>& bytes)
{
    Handle h = NewMemHandle(int32_t(bytes.size()));
    if (!bytes.empty())
        std::memcpy(h->data, bytes.data(), bytes.size());
    return h;
}

// Copies by length and adds no NUL, so embedded NULs survive and a decoder has to stop at the end
// of the handle.
Handle HandleOf(const std::string& text)
{
    return HandleOf(std::vector<uint8_t>(text.begin(), text.end()));
}

// Takes a copy, so the handle may be disposed of afterwards. The handle itself must not be null.
std::vector<uint8_t> Bytes(Handle h)
{
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    return std::vector<uint8_t>(p, p + GetMemHandleSize(h));
}

std::string Encode(const std::vector<uint8_t>& bytes)
{
    Handle source = HandleOf(bytes);
    // Starting from null makes HandleToHexText create the target, which then belongs to this
    // function.
    Handle text = nullptr;
    EXPECT_EQ(HandleToHexText(source, &text), noErr);
    std::vector<uint8_t> out = Bytes(text);
    DisposeMemHandle(source);
    DisposeMemHandle(text);
    // The text carries its NUL.
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.back(), 0);
    // Drops the final NUL. The check for empty keeps the end from moving before the beginning when
    // the expectation above has already failed.
    return std::string(out.begin(), out.end() - (out.empty() ? 0 : 1));
}

std::vector<uint8_t> Decode(const std::string& text)
{
    Handle source = HandleOf(text);
    Handle bytes = nullptr;
    EXPECT_EQ(HexTextToHandle(source, &bytes), noErr);
    std::vector<uint8_t> out = Bytes(bytes);
    DisposeMemHandle(source);
    DisposeMemHandle(bytes);
    return out;
}

// The digits run from 0 to F and start again, so 18 digits give 0123456789ABCDEF01. A value cut or
// shifted at the wrong place therefore shows up in a comparison.
std::string HexOf(size_t digits)
{
    std::string s;
    for (size_t i = 0; i < digits; ++i)
        s += "0123456789ABCDEF"[i % 16];
    return s;
}

// Reads the raw bytes from disk instead of asking the profile functions, so the test sees the file
// as written. A file that cannot be opened gives an empty string.
std::string WindowsFolderFile(const char* name)
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof(folder));
    std::ifstream in(std::string(folder) + "\\" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class IniStore : public OwnResourcesTest {};

} // namespace

TEST(HexText, EncodesUpperCaseDigitsHighNibbleFirst)
{
    EXPECT_EQ(Encode({0x00, 0x0C, 0x7F}), "000C7F");
    EXPECT_EQ(Encode({0xAB, 0xF0, 0x09}), "ABF009");
    EXPECT_EQ(Encode({}), "");
    // 300 bytes take 601 bytes of text: the target grows past its first 512.
    std::vector<uint8_t> many(300);
    // Multiples of 7 wrap at 256, covering many byte values. The first four are 0, 7, 14 and 21,
    // hence 00070E15 below.
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = uint8_t(i * 7);
    std::string text = Encode(many);
    ASSERT_EQ(text.size(), 600u);
    EXPECT_EQ(text.substr(0, 8), "00070E15");
    EXPECT_EQ(Decode(text), many);
}

TEST(HexText, DecodesPairsUpToANulOrTheEnd)
{
    EXPECT_EQ(Decode("000C7F"), (std::vector<uint8_t>{0x00, 0x0C, 0x7F}));
    EXPECT_EQ(Decode("0A1"), (std::vector<uint8_t>{0x0A}));  // a lone last digit is dropped
    // The literal is split because \0 followed by 03 would be read as one octal escape. The length
    // of 9 keeps the NUL and the digits after it, which must not be decoded.
    EXPECT_EQ(Decode(std::string("0102\0" "0304", 9)), (std::vector<uint8_t>{0x01, 0x02}));
    EXPECT_EQ(Decode(""), std::vector<uint8_t>{});
    // Any character but '0'-'9' counts c - 55: 'a' is 42 and 'b' 43, so "ab" is (42 × 16 + 43) mod 256.
    EXPECT_EQ(Decode("ab"), (std::vector<uint8_t>{uint8_t((42 * 16 + 43) % 256)}));
    // The high digit 0 adds nothing, which leaves the 42 of 'a' alone.
    EXPECT_EQ(Decode("0a"), (std::vector<uint8_t>{42}));
}

TEST(HexText, WritesIntoAnExistingTargetFromItsStart)
{
    Handle source = HandleOf(std::string("0102"));
    // The target starts far larger than the result, so leftover 0xEE bytes or an unchanged size of
    // 1000 would fail the comparison.
    Handle target = HandleOf(std::vector<uint8_t>(1000, 0xEE));
    EXPECT_EQ(HexTextToHandle(source, &target), noErr);
    EXPECT_EQ(Bytes(target), (std::vector<uint8_t>{1, 2}));
    DisposeMemHandle(source);
    DisposeMemHandle(target);
}

TEST(IniValue, LongValuesAreReadAgainInLargerBuffers)
{
    // A read that fills its buffer up to the NUL may have been cut, so it is repeated with twice
    // the size. 400 characters fit in 512 at once; 511 fill it exactly and cannot be told from a
    // cut value, so 1024 is tried. Growth ends at 2048, which leaves 2047 of 3000 characters.
    const struct {
        size_t length;
        std::vector<DWORD> sizes;
        size_t kept;
    } cases[] = {{400, {512}, 400},
                 {511, {512, 1024}, 511},
                 {600, {512, 1024}, 600},
                 {1500, {512, 1024, 2048}, 1500},
                 {3000, {512, 1024, 2048}, 2047}};
    for (const auto& c : cases) {
        const std::string value = HexOf(c.length);
        std::vector<DWORD> sizes;
        Handle text = NewMemHandle(512);
        // Behaves as the private-profile read does: cut to the buffer, NUL-terminated.
        ReadGrowingValue(text, [&](char* buffer, DWORD size) {
            sizes.push_back(size);
            const size_t n = std::min<size_t>(value.size(), size - 1);
            std::memcpy(buffer, value.data(), n);
            buffer[n] = 0;
            return DWORD(n);
        });
        EXPECT_EQ(sizes, c.sizes) << c.length;
        // Compared as a C string, so this also depends on the NUL that the reader puts after the
        // last character.
        EXPECT_EQ(std::string(static_cast<const char*>(text->data)), value.substr(0, c.kept)) << c.length;
        DisposeMemHandle(text);
    }
}

TEST_F(IniStore, TheFileIsZelkoFXIniInTheWindowsFolder)
{
    IniFile ini;
    EXPECT_EQ(ini.FileName(), "ZelkoFX.ini");
    Handle record = HandleOf(std::vector<uint8_t>{0x00, 0x0C, 0x7F});
    ASSERT_EQ(ini.WriteHandle("Preferences", "Hex", record), noErr);
    const std::string file = WindowsFolderFile("ZelkoFX.ini");
    EXPECT_NE(file.find("[Preferences]"), std::string::npos) << file;
    EXPECT_NE(file.find("Hex=000C7F"), std::string::npos) << file;

    Handle back = nullptr;
    ASSERT_EQ(ini.ReadHandle("Preferences", "Hex", &back), noErr);
    EXPECT_EQ(Bytes(back), Bytes(record));
    DisposeMemHandle(back);
    DisposeMemHandle(record);
}

TEST_F(IniStore, LongValuesThroughTheRealFile)
{
    IniFile ini("ZelkoFX.ini");
    const struct {
        size_t digits;
        size_t bytes;
    } cases[] = {{600, 300}, {1500, 750}, {3000, 1023}};  // 3000 is cut at 2047 digits
    for (const auto& c : cases) {
        const std::string value = HexOf(c.digits);
        ASSERT_EQ(ini.WriteString("ZFXTest", "Long", value.c_str()), noErr);
        Handle back = nullptr;
        ASSERT_EQ(ini.ReadHandle("ZFXTest", "Long", &back), noErr);
        std::vector<uint8_t> expected;
        // Builds the bytes from the digit pattern: i = 2 gives 2 × 16 + 3 = 0x23. Of the 2047
        // digits left from 3000, the last has no partner and is dropped, so i ends at 2044 and
        // 1023 bytes result.
        for (size_t i = 0; i + 1 < std::min<size_t>(c.digits, 2047); i += 2)
            expected.push_back(uint8_t((i % 16) * 16 + (i + 1) % 16));
        EXPECT_EQ(Bytes(back).size(), c.bytes) << c.digits;
        EXPECT_EQ(Bytes(back), expected) << c.digits;
        DisposeMemHandle(back);
    }
    // A null key deletes the whole section, so the long test value does not stay in the shared
    // file.
    WritePrivateProfileStringA("ZFXTest", nullptr, nullptr, "ZelkoFX.ini");
}

TEST_F(IniStore, AbsentValuesAndNullArguments)
{
    IniFile ini("ZelkoFX.ini");
    Handle back = nullptr;
    EXPECT_EQ(ini.ReadHandle("ZFXTest", "Absent", &back), noErr);
    // An absent value gives an empty handle, not a null one, and the caller still has to dispose
    // of it.
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GetMemHandleSize(back), 0);
    DisposeMemHandle(back);
    EXPECT_EQ(ini.ReadHandle("ZFXTest", "Absent", nullptr), noErr);
    EXPECT_EQ(ini.WriteHandle("ZFXTest", "Null", nullptr), noErr);
    EXPECT_EQ(ini.WriteString("ZFXTest", "Null", nullptr), noErr);
    char value[8] = "x";
    // Getting the default back proves that neither null write stored a key. The buffer starts as
    // "x" so that an untouched one would not pass.
    GetPrivateProfileStringA("ZFXTest", "Null", "absent", value, sizeof(value), "ZelkoFX.ini");
    EXPECT_STREQ(value, "absent");
}

TEST_F(IniStore, FailedWriteIsAnIoError)
{
    // The folder does not exist, so the profile write itself fails and both write methods have to
    // report it.
    IniFile ini("Q:\\no such folder\\ZelkoFX.ini");
    EXPECT_EQ(ini.WriteString("Preferences", "Hex", "00"), ioErr);
    Handle record = HandleOf(std::vector<uint8_t>{1});
    EXPECT_EQ(ini.WriteHandle("Preferences", "Hex", record), ioErr);
    DisposeMemHandle(record);
}

namespace {

// Counts notifications, to show that loading preferences does not announce a change.
class CountingListener : public UserPrefsListener {
public:
    void ListenToMessage(int32_t, void*) override { ++messages; }
    int messages = 0;
};

// Null as the text deletes the key, which the table of unusable values uses for its absent case.
void WriteHex(const char* text)
{
    WritePrivateProfileStringA("Preferences", "Hex", text, "ZelkoFX.ini");
}

// A version 1 record: width 720, height 576, 25 fps, interpolation 3, view time 1, multiprocessor 0,
// option14 1, preview quality 2, resolution 1, preview image 0, options 21 and 22 0, update monitor 1,
// draft 0, host settings 1.
const char kVersion1[] = "0001" "02D0" "0240" "41C80000" "0003" "0001" "00" "01" "0002" "0001" "0000" "0000"
                         "0000" "01" "00" "01";

} // namespace

TEST_F(IniStore, PreferencesRoundTrip)
{
    UserPrefs saved;
    saved.frameWidth = 720;
    saved.gridRows = 9;
    saved.windowRects[2].right = 300;
    ASSERT_EQ(IniPreferenceStore::SavePreferencesToIni(saved), 0);
    char text[512] = {};
    GetPrivateProfileStringA("Preferences", "Hex", "", text, sizeof(text), "ZelkoFX.ini");
    // Version 12, 720, 480, 29.97 (41EFC28F), interpolation 5, view time 0, 1, 0, quality 1, resolution 4.
    EXPECT_EQ(std::string(text).substr(0, 40), "000C02D001E041EFC28F00050000010000010004");
    // 170 digits are a record of 85 bytes. A new field changes this length.
    EXPECT_EQ(std::strlen(text), 170u);

    UserPrefs loaded;
    CountingListener listener;
    loaded.AddListener(&listener);
    ASSERT_EQ(IniPreferenceStore::LoadPreferencesFromIni(loaded), 0);
    // Loading leaves the preferences marked as unchanged, since they now match the file, and does
    // so without a message to the listener.
    EXPECT_EQ(loaded.changed, 0);
    EXPECT_EQ(listener.messages, 0);
    EXPECT_EQ(loaded.frameWidth, 720);
    EXPECT_EQ(loaded.gridRows, 9);
    EXPECT_EQ(loaded.windowRects[2].right, 300);
    // The listener is declared after the preferences and so is destroyed first; it has to be taken
    // off the list before that.
    loaded.RemoveListener(&listener);
}

TEST_F(IniStore, OlderRecordKeepsTheFieldsItLacks)
{
    WriteHex(kVersion1);
    UserPrefs prefs;
    // A version 1 record has no grid columns, so this value must survive the load.
    prefs.gridColumns = 12;
    ASSERT_EQ(IniPreferenceStore::LoadPreferencesFromIni(prefs), 0);
    EXPECT_EQ(prefs.frameWidth, 720);
    EXPECT_EQ(prefs.frameHeight, 576);
    // 41C80000 is exactly 25.0, so comparing floats for equality is sound here.
    EXPECT_EQ(prefs.frameRate, 25.0f);
    EXPECT_EQ(prefs.defaultInterpolation, 3);
    EXPECT_EQ(prefs.viewTime, 1);
    EXPECT_EQ(prefs.multiProcessor, 0);
    EXPECT_EQ(prefs.previewQuality, 2);
    EXPECT_EQ(prefs.previewResolution, 1);
    EXPECT_EQ(prefs.previewImage, 0);
    EXPECT_EQ(prefs.updateMonitor, 1);
    EXPECT_EQ(prefs.useHostSettings, 1);
    EXPECT_EQ(prefs.gridColumns, 12);
    EXPECT_EQ(prefs.changed, 0);
}

TEST_F(IniStore, UnusableValuesLeaveThePreferencesUntouched)
{
    // Only the low 16 bits of the four characters fit the result: 'rt', or 0x7274, which is 29300.
    const int asrt = int16_t('asrt' & 0xFFFF);
    const struct {
        const char* text;  // null: no key at all
        int result;
    } cases[] = {{nullptr, asrt},
                 {"", asrt},
                 {"000D02D0", ioErr},                         // version 13
                 {"0000", ioErr},                             // version 0
                 {"000102D0024041C8", eofErr}};  // stops inside the frame rate
    for (const auto& c : cases) {
        WriteHex(c.text);
        UserPrefs prefs;
        prefs.frameWidth = 111;
        prefs.frameHeight = 222;
        EXPECT_EQ(IniPreferenceStore::LoadPreferencesFromIni(prefs), c.result) << (c.text ? c.text : "(absent)");
        // The last row holds a complete width of 720 and height of 576 before it breaks off.
        // Seeing 111 and 222 here shows that nothing is applied until the whole record has been
        // read.
        EXPECT_EQ(prefs.frameWidth, 111);
        EXPECT_EQ(prefs.frameHeight, 222);
        EXPECT_EQ(prefs.changed, 1);
    }
}

TEST_F(IniStore, FailedSaveIsAnIoError)
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof(folder));
    const std::string path = std::string(folder) + "\\ZelkoFX.ini";
    // Makes sure the file exists, since OPEN_EXISTING below fails without it.
    WriteHex("00");
    // Held open without sharing, the file cannot be written.
    HANDLE held = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    UserPrefs prefs;
    EXPECT_EQ(IniPreferenceStore::SavePreferencesToIni(prefs), ioErr);
    // A failed save leaves the changed mark set, so the preferences still count as unsaved.
    EXPECT_EQ(prefs.changed, 1);
    // Until this is closed, later tests could not write to the file either.
    CloseHandle(held);
}
