// Runs on the real clipboard of the test display.
#include "port/Scrap.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Copies the block out, so the result outlives the handle; a size of zero gives an empty vector.
std::vector<uint8_t> Bytes(Handle h)
{
    const uint8_t* p = static_cast<const uint8_t*>(h->data);
    return std::vector<uint8_t>(p, p + GetMemHandleSize(h));
}

// A packed DIB of 2 × 2 pixels, 32 bits, bottom-up; rows hold B, G, R, 0 per pixel.
std::vector<uint8_t> SmallDib(const uint8_t (&rows)[2][8])
{
    // Zeroing the header first leaves the image size and colour count at 0, which BI_RGB at 32
    // bits allows.
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(header);
    header.biWidth = 2;
    header.biHeight = 2;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    // 2 rows of 2 pixels at 4 bytes make 16 bytes; a row of 8 is already a multiple of 4, so no
    // padding is needed.
    std::vector<uint8_t> dib(sizeof(header) + 16);
    std::memcpy(dib.data(), &header, sizeof(header));
    std::memcpy(dib.data() + sizeof(header), rows, 16);
    return dib;
}

class Scrap : public testing::Test {
protected:
    // The clipboard is shared by the whole desktop, so each test starts by emptying it. A failure
    // here is fatal and keeps the test body from running on leftover data.
    void SetUp() override { ASSERT_EQ(ZeroScrap(), noErr); }
    void TearDown() override { ZeroScrap(); }
};

} // namespace

TEST_F(Scrap, TextRoundTrip)
{
    // Clipboard text carries its NUL; PutScrap stores exactly the bytes it is given.
    const char text[] = "Paste me";
    ASSERT_EQ(PutScrap(int32_t(sizeof(text)), 'TEXT', text), noErr);
    // The size alone: the block holds the text and its NUL, perhaps more.
    const int32_t size = GetScrap(nullptr, 'TEXT', nullptr);
    EXPECT_GE(size, int32_t(sizeof(text)));

    // Starts at size zero, so GetScrap has to grow the block itself; the offset starts at -1 so
    // that the 0 expected below must have been written.
    Handle h = NewMemHandle(0);
    int32_t offset = -1;
    EXPECT_EQ(GetScrap(h, 'TEXT', &offset), size);
    EXPECT_EQ(offset, 0);
    ASSERT_EQ(GetMemHandleSize(h), size);
    // Compares only up to the NUL, so extra bytes at the end of the block do not matter.
    EXPECT_STREQ(static_cast<const char*>(h->data), text);
    DisposeMemHandle(h);
}

TEST_F(Scrap, AbsentTypeLeavesTheDestinationAlone)
{
    Handle h = NewMemHandle(3);
    std::memcpy(h->data, "abc", 3);
    // A value GetScrap would not plausibly write, so the check at the end shows that a failed read
    // leaves the offset alone too. The three reads cover text, a registered type and a picture.
    int32_t offset = 7;
    EXPECT_EQ(GetScrap(h, 'TEXT', &offset), noTypeErr);
    EXPECT_EQ(GetScrap(h, 'ZEkf', &offset), noTypeErr);
    EXPECT_EQ(GetScrap(h, 'PICT', &offset), noTypeErr);
    EXPECT_EQ(Bytes(h), (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(offset, 7);
    DisposeMemHandle(h);
}

TEST_F(Scrap, ZeroScrapEmptiesTheClipboard)
{
    ASSERT_EQ(PutScrap(2, 'TEXT', "hi"), noErr);
    ASSERT_EQ(ZeroScrap(), noErr);
    EXPECT_EQ(GetScrap(nullptr, 'TEXT', nullptr), noTypeErr);
}

TEST_F(Scrap, PutAddsWithoutEmptying)
{
    const uint8_t keyframes[5] = {1, 2, 3, 4, 5};
    ASSERT_EQ(PutScrap(2, 'TEXT', "hi"), noErr);
    ASSERT_EQ(PutScrap(5, 'ZEkf', keyframes), noErr);
    EXPECT_GT(GetScrap(nullptr, 'TEXT', nullptr), 0);
    Handle h = NewMemHandle(0);
    // The block may come back larger than the 5 bytes put, so the size is checked as a minimum and
    // the tail is cut off before comparing.
    ASSERT_GE(GetScrap(h, 'ZEkf', nullptr), 5);
    std::vector<uint8_t> got = Bytes(h);
    got.resize(5);
    EXPECT_EQ(got, std::vector<uint8_t>(keyframes, keyframes + 5));
    DisposeMemHandle(h);
}

TEST(ScrapFormats, OwnTypesAreRegisteredUnderTheirReversedName)
{
    const UINT format = ScrapTypeToFormat('ZEkf');
    // Windows hands out registered formats from 0xC000 to 0xFFFF, and registering the same name
    // again returns the same number. The equality below therefore proves the name used. It is
    // reversed because the name follows the type's bytes in memory, lowest first: 'ZEkf' is held
    // as f, k, E, Z.
    EXPECT_GE(format, 0xC000u);
    EXPECT_EQ(format, RegisterClipboardFormatA("fkEZ"));
    char name[16] = {};
    GetClipboardFormatNameA(format, name, sizeof(name));
    EXPECT_STREQ(name, "fkEZ");
    EXPECT_EQ(FormatToScrapType(format), OSType('ZEkf'));
    EXPECT_EQ(FormatToScrapType(ScrapTypeToFormat('hfs ')), OSType('hfs '));
}

TEST(ScrapFormats, StandardFormats)
{
    EXPECT_EQ(ScrapTypeToFormat('TEXT'), UINT(CF_TEXT));
    EXPECT_EQ(ScrapTypeToFormat('PICT'), UINT(CF_BITMAP));
    EXPECT_EQ(FormatToScrapType(CF_TEXT), OSType('TEXT'));
    EXPECT_EQ(FormatToScrapType(CF_BITMAP), OSType('PICT'));
    // The result for a format that has no scrap type; the numbers tried below are all under the
    // registered range.
    const OSType unknown = FourCC('?', '?', '?', '?');
    for (UINT format : {3u, 8u, 13u, 17u})
        EXPECT_EQ(FormatToScrapType(format), unknown) << format;
}

TEST(ScrapFormats, ShortNamesArePaddedWithZeroBytes)
{
    // The two zero bytes that fill the type also end the name when it is turned back, so "ab" is
    // registered again and yields the same format.
    const UINT format = RegisterClipboardFormatA("ab");
    const OSType type = FormatToScrapType(format);
    const uint8_t expected[4] = {'a', 'b', 0, 0};
    EXPECT_EQ(std::memcmp(&type, expected, 4), 0);
    EXPECT_EQ(ScrapTypeToFormat(type), format);
}

TEST_F(Scrap, PictureIsReadAsAPackedDib)
{
    // A device bitmap on the clipboard, as other programs put it there.
    const uint8_t rows[2][8] = {{10, 20, 30, 0, 40, 50, 60, 0}, {70, 80, 90, 0, 100, 110, 120, 0}};
    std::vector<uint8_t> dib = SmallDib(rows);
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBitmap(screen, reinterpret_cast<const BITMAPINFOHEADER*>(dib.data()), CBM_INIT,
                                    dib.data() + sizeof(BITMAPINFOHEADER),
                                    reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bitmap, nullptr);
    // No emptying is needed here because SetUp has done it. Once SetClipboardData succeeds the
    // system owns the bitmap, so the test must not delete it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);
    CloseClipboard();

    const int32_t size = int32_t(sizeof(BITMAPINFOHEADER) + 16);
    EXPECT_EQ(GetScrap(nullptr, 'PICT', nullptr), size);
    Handle h = NewMemHandle(0);
    ASSERT_EQ(GetScrap(h, 'PICT', nullptr), size);
    const BITMAPINFOHEADER* header = static_cast<const BITMAPINFOHEADER*>(h->data);
    EXPECT_EQ(header->biSize, 40u);
    EXPECT_EQ(header->biWidth, 2);
    EXPECT_EQ(header->biHeight, 2);
    EXPECT_EQ(header->biBitCount, 32);
    EXPECT_EQ(header->biCompression, DWORD(BI_RGB));
    const uint8_t* pixels = static_cast<const uint8_t*>(h->data) + sizeof(BITMAPINFOHEADER);
    for (int i = 0; i < 16; ++i) {
        // The fourth byte of each pixel is unused in BI_RGB and need not survive the trip through
        // a device bitmap, so it is skipped. The rest map straight across: i = 13 is rows[1][5],
        // or 110.
        if (i % 4 != 3) {
            EXPECT_EQ(pixels[i], rows[i / 8][i % 8]) << i;
        }
    }
    DisposeMemHandle(h);
}

TEST_F(Scrap, PicturePutBecomesAClipboardBitmap)
{
    const uint8_t rows[2][8] = {{1, 2, 3, 0, 4, 5, 6, 0}, {7, 8, 9, 0, 200, 210, 220, 0}};
    std::vector<uint8_t> dib = SmallDib(rows);
    ASSERT_EQ(PutScrap(int32_t(dib.size()), 'PICT', dib.data()), noErr);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    Handle h = NewMemHandle(0);
    // The picture went in as a DIB and is held as a bitmap, so reading it back converts it again;
    // header and pixels must still come to 40 + 16 = 56 bytes.
    ASSERT_EQ(GetScrap(h, 'PICT', nullptr), int32_t(dib.size()));
    const uint8_t* pixels = static_cast<const uint8_t*>(h->data) + sizeof(BITMAPINFOHEADER);
    for (int i = 0; i < 16; ++i) {
        if (i % 4 != 3) {
            EXPECT_EQ(pixels[i], rows[i / 8][i % 8]) << i;
        }
    }
    DisposeMemHandle(h);

    // Bytes that are not a whole DIB are refused and leave the clipboard as it was.
    EXPECT_EQ(PutScrap(int32_t(dib.size()) - 1, 'PICT', dib.data()), paramErr);
    EXPECT_EQ(PutScrap(12, 'PICT', dib.data()), paramErr);
    EXPECT_EQ(GetScrap(nullptr, 'PICT', nullptr), int32_t(dib.size()));
}

TEST_F(Scrap, ClipboardHeldElsewhereGivesNoScrap)
{
    // Both events are manual-reset and start unset: opened tells the test that the holder has
    // tried the clipboard, release tells the holder to let go.
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    BOOL held = FALSE;
    std::thread holder([&] {
        // The clipboard has to be held under a window of its own, since OpenClipboard fails for
        // others only while another window has it open. A window can be destroyed only by the
        // thread that created it, so the holder does both.
        HWND window = CreateWindowExA(0, "STATIC", "holder", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), nullptr);
        BOOL ok = OpenClipboard(window);
        // Stored before the event is set, so the test thread sees the result once its wait on that
        // event returns.
        held = ok;
        SetEvent(opened);
        // The limit of 10 seconds keeps the holder from blocking the clipboard for good if the
        // signal does not come.
        WaitForSingleObject(release, 10000);
        if (ok)
            CloseClipboard();
        DestroyWindow(window);
    });
    WaitForSingleObject(opened, 10000);
    ASSERT_TRUE(held) << GetLastError();
    EXPECT_EQ(GetScrap(nullptr, 'TEXT', nullptr), noScrapErr);
    EXPECT_EQ(PutScrap(2, 'TEXT', "hi"), noScrapErr);
    EXPECT_EQ(ZeroScrap(), noScrapErr);
    // Must come before the join, which would otherwise last until the holder's wait times out.
    // After the join the clipboard is closed again, so TearDown can empty it.
    SetEvent(release);
    holder.join();
    CloseHandle(opened);
    CloseHandle(release);
}
