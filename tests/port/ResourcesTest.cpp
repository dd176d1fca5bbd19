// The test program links tests/port/PortTestResources.rsrc into itself; every test here makes the
// program's own module the resource module for its duration.
#include "port/ErrorBox.h"
#include "port/MemoryHandles.h"
#include "port/Resources.h"
#include "port/StringHelpers.h"
#include "port/XDibImage.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/OwnResourcesTest.h"
#include "tests/support/SystemText.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(Handle h)
{
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    return std::vector<uint8_t>(p, p + GetMemHandleSize(h));
}

// The bytes a resource holds in the module, as stored.
std::vector<uint8_t> StoredBytes(const char* type, int id)
{
    HMODULE self = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(id), type);
    if (found == nullptr)
        return {};
    const uint8_t* p = static_cast<const uint8_t*>(LockResource(LoadResource(self, found)));
    return std::vector<uint8_t>(p, p + SizeofResource(self, found));
}

// Pixel (x, y), y from the top, of a 24-bit image, as 0xRRGGBB.
uint32_t Rgb24(const XDibImage& image, int x, int y)
{
    const int width = image.header->biWidth, height = image.header->biHeight;
    const uint8_t* p = static_cast<const uint8_t*>(image.GetBits()) + (height - 1 - y) * ((width * 3 + 3) & ~3) + 3 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

std::string Text(ConstStr255Param s)
{
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

std::string Alphabet(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i)
        s += char('a' + i % 26);
    return s;
}

class Resources : public OwnResourcesTest {};

} // namespace

TEST_F(Resources, ViewStreamsComeBackInMacOrder)
{
    // Written 00 02 12 34 AB, stored 02 00 34 12 AB: the compiler swaps, the odd last byte stays...
    EXPECT_EQ(StoredBytes("PPOB", 30000), (std::vector<uint8_t>{0x02, 0x00, 0x34, 0x12, 0xAB}));
    // ...and loading swaps back.
    Handle h = LoadMacResource('PPob', 30000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h), (std::vector<uint8_t>{0x00, 0x02, 0x12, 0x34, 0xAB}));
    EXPECT_EQ(HGetState(h), 0);

    // The module's own bytes were not swapped: a second load turns them again.
    Handle again = Get1Resource('PPob', 30000);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->data, h->data);
    EXPECT_EQ(Bytes(again), Bytes(h));
    ReleaseResource(h);
    ReleaseResource(again);
}

TEST_F(Resources, OtherTypesAreReadAsStoredAndDetachOnRequest)
{
    // Stored under "WIND" and "ZYDF"; looked up in mixed case.
    Handle w = LoadMacResource('WIND', 30000);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(HGetState(w), 0x20);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03}));
    const void* mapped = w->data;
    DetachResource(w);
    EXPECT_EQ(HGetState(w), 0);
    EXPECT_NE(w->data, mapped);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03}));
    static_cast<uint8_t*>(w->data)[0] = 0xEE;  // writable now
    ReleaseResource(w);

    Handle d = GetDetachedResource('ZYdf', 30000);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(HGetState(d), 0);
    EXPECT_EQ(Bytes(d), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    SetMemHandleSize(d, 8);  // an ordinary memory handle
    EXPECT_EQ(MemError(), noErr);
    DisposeMemHandle(d);

    // A resource-backed block detaches into a global copy.
    Handle r = Get1Resource('ZYdf', 30000);
    HGLOBAL g = DetachGlobalFromHandle(r);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(GlobalSize(g), 6u);
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(g));
    EXPECT_EQ(p[0], 1);
    EXPECT_EQ(p[5], 6);
    GlobalUnlock(g);
    GlobalFree(g);
    DisposeMemHandle(r);
}

TEST_F(Resources, ResourceBackedHandlesCopyIntoMemory)
{
    Handle r = Get1Resource('ZYdf', 30000);
    ASSERT_NE(r, nullptr);
    Handle copy = r;
    EXPECT_EQ(HandToHand(&copy), noErr);
    ASSERT_NE(copy, r);
    EXPECT_EQ(HGetState(copy), 0);
    EXPECT_EQ(Bytes(copy), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(HGetState(r), 0x20);
    DisposeMemHandle(copy);
    ReleaseResource(r);
}

// A module other than the resource module: the bytes come from the module that holds them.
TEST_F(Resources, LoadByNameFromAnotherModule)
{
    SetResourceModule(GetModuleHandleA("kernel32.dll"));
    Handle h = LoadResourceByName(GetModuleHandleA(nullptr), "PPob", 30000);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(Bytes(h), (std::vector<uint8_t>{0x00, 0x02, 0x12, 0x34, 0xAB}));
    DisposeMemHandle(h);
    Handle w = LoadResourceByName(GetModuleHandleA(nullptr), "WIND", 30000);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Bytes(w), (std::vector<uint8_t>{0x02, 0x01, 0x04, 0x03}));
    DisposeMemHandle(w);
}

TEST_F(Resources, BitmapsWrittenAsTextOrReadFromABmpFile)
{
    // Text "rb" over "bb", each character 2 x 2 pixels: stored at 8 bits with a palette of two.
    const std::vector<uint8_t> stored = StoredBytes(MAKEINTRESOURCEA(2), 30000);
    ASSERT_GE(stored.size(), 40u + 8u + 4u * 4u);
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(stored.data());
    EXPECT_EQ(header->biWidth, 4);
    EXPECT_EQ(header->biHeight, 4);
    EXPECT_EQ(header->biBitCount, 8);
    EXPECT_EQ(header->biClrUsed, 2u);
    EXPECT_EQ(std::vector<uint8_t>(stored.begin() + 40, stored.begin() + 48),
              (std::vector<uint8_t>{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0x00}));

    XDibImage text;
    ASSERT_TRUE(text.FromResource(30000, 24));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Rgb24(text, x, y), y < 2 && x < 2 ? 0xFF0000u : 0x0000FFu) << x << "," << y;

    // The .bmp file beside the source: red, green, blue over white, black, grey.
    XDibImage file;
    ASSERT_TRUE(file.FromResource(30001, 24));
    ASSERT_EQ(file.header->biWidth, 3);
    ASSERT_EQ(file.header->biHeight, 2);
    const uint32_t expected[2][3] = {{0xFF0000, 0x00FF00, 0x0000FF}, {0xFFFFFF, 0x000000, 0x808080}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Rgb24(file, x, y), expected[y][x]) << x << "," << y;
}

TEST_F(Resources, AbsentResourcesAreNull)
{
    MessageBoxWatcher watcher;
    SetLastError(0);
    EXPECT_EQ(LoadMacResource('PPob', 30999), nullptr);
    EXPECT_NE(ResError(), 0);
    EXPECT_EQ(GetDetachedResource('AMAP', 30999), nullptr);
    EXPECT_EQ(LoadMacResource('NONE', 1), nullptr);
    EXPECT_EQ(watcher.Count(), 0);
}

TEST_F(Resources, TypeNameIsTheFourCharacters)
{
    char name[256];
    ResTypeToName('PPob', name);
    EXPECT_STREQ(name, "PPob");
    ResTypeToName('ram ', name);
    EXPECT_STREQ(name, "ram ");
}

TEST_F(Resources, IndexedStrings)
{
    struct Case {
        int16_t list, index;
        std::string text;
    };
    const Case cases[] = {
        {30000, 1, "First"},
        {30000, 3, "Third and last"},
        {30000, 4, ""},       // one past the count
        {30000, 0, "First"},  // 0 and below read item 1
        {30000, -5, "First"},
        {30001, 1, ""},  // empty list
        {30001, 0, ""},
        {30002, 1, Alphabet(255)},  // cut at 255
        {30002, 2, ""},
        {30002, 3, "after"},
    };
    MessageBoxWatcher watcher;
    for (const Case& c : cases) {
        Str255 out;
        out[0] = 9;
        LoadIndexedString(out, c.list, c.index);
        EXPECT_EQ(Text(out), c.text) << c.list << " item " << c.index;
        Str255 viaGet;
        EXPECT_EQ(GetIndexedString(c.list, c.index, viaGet), !c.text.empty());
        EXPECT_EQ(Text(viaGet), c.text);
    }
    EXPECT_EQ(watcher.Count(), 0);

    Str255 cut;
    EXPECT_TRUE(GetIndexedString(30000, 3, cut, 5));
    EXPECT_EQ(Text(cut), "Third");
}

TEST_F(Resources, AbsentListShowsOneErrorBox)
{
    MessageBoxWatcher watcher("ZFX API Error", IDOK);
    Str255 out;
    out[0] = 9;
    LoadIndexedString(out, 30999, 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(watcher.Count(), 1);
    EXPECT_EQ(watcher.LastText(), SystemText(ERROR_RESOURCE_NAME_NOT_FOUND));

    EXPECT_FALSE(GetIndexedString(30999, 2, out));
    EXPECT_EQ(watcher.Count(), 2);
}

TEST_F(Resources, AbsentStringTableEntry)
{
    std::string s = "old";
    EXPECT_FALSE(LoadStringResource(30999, s));
    EXPECT_EQ(s, "");
}

namespace {
struct OpenedFixture : OwnResourcesTest {
    using OwnResourcesTest::SetUp;
    using OwnResourcesTest::TearDown;
    void TestBody() override {}
};
}  // namespace

// The fixture and the scope make the test program the resource module, then put back the one in
// force before them.
TEST(OwnResources, PutBackTheModuleInForceBefore)
{
    const HINSTANCE saved = GetResourceModule();
    const HINSTANCE self = GetModuleHandleA(nullptr);
    const HINSTANCE other = GetModuleHandleA("kernel32.dll");
    SetResourceModule(other);
    {
        OwnResourceModule own;
        EXPECT_EQ(GetResourceModule(), self);
    }
    EXPECT_EQ(GetResourceModule(), other);
    OpenedFixture fixture;
    fixture.SetUp();
    EXPECT_EQ(GetResourceModule(), self);
    fixture.TearDown();
    EXPECT_EQ(GetResourceModule(), other);
    SetResourceModule(saved);
}
