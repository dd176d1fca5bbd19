#include "port/XDibImage.h"
#include "port/DibFile.h"
#include "tests/support/GuardedBuffer.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

void Put16(Bytes& b, size_t at, uint32_t v)
{
    b.at(at) = uint8_t(v);
    b.at(at + 1) = uint8_t(v >> 8);
}

void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = uint8_t(v >> (8 * i));
}

// A .bmp file: 14-byte file header, 40-byte information header, palette, rows as given
// (padding included). bfOffBits and biSizeImage are right unless a test changes them.
Bytes MakeBmp(int bits, int32_t width, int32_t height, const Bytes& palette, uint32_t clrUsed, const Bytes& rows)
{
    Bytes b(54 + palette.size() + rows.size());
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, uint32_t(b.size()));
    Put32(b, 10, uint32_t(54 + palette.size()));
    Put32(b, 14, 40);
    Put32(b, 18, uint32_t(width));
    Put32(b, 22, uint32_t(height));
    Put16(b, 26, 1);
    Put16(b, 28, uint32_t(bits));
    Put32(b, 30, BI_RGB);
    Put32(b, 34, uint32_t(rows.size()));
    Put32(b, 46, clrUsed);
    std::memcpy(b.data() + 54, palette.data(), palette.size());
    std::memcpy(b.data() + 54 + palette.size(), rows.data(), rows.size());
    return b;
}

std::string WriteTemp(const Bytes& bytes)
{
    char dir[MAX_PATH], path[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    GetTempFileNameA(dir, "bmp", 0, path);
    FILE* f = std::fopen(path, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// Loads the bytes as a file at 32 bits and returns the widened pixels (empty when refused).
std::vector<uint32_t> LoadPixels(const Bytes& file, XDibImage& image, int16_t depth = 32)
{
    std::string path = WriteTemp(file);
    image.FromFile(path.c_str(), depth);
    DeleteFileA(path.c_str());
    std::vector<uint32_t> out;
    if (image.GetBits() == nullptr)
        return out;
    const uint32_t* bits = static_cast<const uint32_t*>(image.GetBits());
    out.assign(bits, bits + std::abs(image.header->biWidth * image.header->biHeight));
    return out;
}

// Palette of 4-byte entries B, G, R, reserved.
Bytes Palette(std::initializer_list<uint32_t> bgra)
{
    Bytes p;
    for (uint32_t v : bgra)
        for (int i = 0; i < 4; ++i)
            p.push_back(uint8_t(v >> (8 * i)));
    return p;
}

// 256 entries: i -> B i, G 255 - i, R 0x40, reserved 0.
Bytes RampPalette()
{
    Bytes p;
    for (int i = 0; i < 256; ++i) {
        p.push_back(uint8_t(i));
        p.push_back(uint8_t(255 - i));
        p.push_back(0x40);
        p.push_back(0);
    }
    return p;
}

} // namespace

struct WidenCase {
    const char* name;
    int bits;
    int32_t width, height;
    Bytes palette;
    uint32_t clrUsed;
    Bytes rows;                   // in memory order, padding 0xEE where the widening must skip it
    std::vector<uint32_t> pixels; // 32-bit result, worked by hand, in the same row order
};

TEST(XDibImage, WidensEveryDepthTo32Bits)
{
    const uint32_t W = 0x00FFFFFF, K = 0x00000000;
    const std::vector<WidenCase> cases = {
        // 10 pixels of 1 bit: 2 bytes of pixels, 2 of padding per row.
        {"1-bit", 1, 10, 2, Palette({0x00000000, 0x00FFFFFF}), 2,
         {0xAA, 0x80, 0xEE, 0xEE, 0xFF, 0xC0, 0xEE, 0xEE},
         {W, K, W, K, W, K, W, K, W, K, W, W, W, W, W, W, W, W, W, W}},
        // Indices 1, 15, 7 of a 16-entry table; entry i = B i, G 0x10 i, R 0x20, reserved 0x30.
        {"4-bit", 4, 3, 1,
         [] {
             Bytes p;
             for (int i = 0; i < 16; ++i) {
                 p.push_back(uint8_t(i));
                 p.push_back(uint8_t(0x10 * i));
                 p.push_back(0x20);
                 p.push_back(0x30);
             }
             return p;
         }(),
         16, {0x1F, 0x70, 0xEE, 0xEE}, {0x30201001, 0x3020F00F, 0x30207007}},
        // biClrUsed 0: the full table of 256 is in the file.
        {"8-bit", 8, 2, 2, RampPalette(), 0, {3, 200, 0xEE, 0xEE, 0, 255, 0xEE, 0xEE},
         {0x0040FC03, 0x004037C8, 0x0040FF00, 0x004000FF}},
        // A short palette: index 5 lies beyond it and reads as 0.
        {"8-bit short palette", 8, 2, 1, Palette({0x11223344, 0x55667788}), 2, {1, 5, 0xEE, 0xEE},
         {0x55667788, 0x00000000}},
        // 5-5-5 words 0x7FFF, 0x0421, 0x7C00, then 2 bytes of padding.
        {"16-bit", 16, 3, 1, {}, 0, {0xFF, 0x7F, 0x21, 0x04, 0x00, 0x7C, 0xEE, 0xEE},
         {0x00FFFFFF, 0x00080808, 0x00FF0000}},
        // Width 3: 9 bytes of B, G, R and 3 of padding per row.
        {"24-bit", 24, 3, 2, {}, 0,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0xEE, 0xEE, 0xEE},
         {0x00030201, 0x00060504, 0x00090807, 0x000C0B0A, 0x000F0E0D, 0x00121110}},
        // Stored top-down: rows stay in memory order.
        {"8-bit top-down", 8, 1, -2, Palette({0x000000FF, 0x0000FF00}), 2, {0, 0xEE, 0xEE, 0xEE, 1, 0xEE, 0xEE, 0xEE},
         {0x000000FF, 0x0000FF00}},
    };
    for (const WidenCase& c : cases) {
        XDibImage image;
        std::vector<uint32_t> got = LoadPixels(MakeBmp(c.bits, c.width, c.height, c.palette, c.clrUsed, c.rows), image);
        EXPECT_EQ(got, c.pixels) << c.name;
        if (image.header != nullptr) {
            EXPECT_EQ(image.header->biBitCount, 32) << c.name;
        }
    }
}

TEST(XDibImage, ThirtyTwoBitFilesKeepTheirBytes)
{
    const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8};
    const Bytes file = MakeBmp(32, 2, 1, {}, 0, rows);
    for (int16_t depth : {int16_t(32), int16_t(24)}) {
        XDibImage image;
        std::vector<uint32_t> got = LoadPixels(file, image, depth);
        EXPECT_EQ(got, (std::vector<uint32_t>{0x04030201, 0x08070605})) << "depth " << depth;
    }
}

TEST(XDibImage, SameDepthKeepsTheFileDibWithItsPalette)
{
    XDibImage image;
    LoadPixels(MakeBmp(8, 2, 2, RampPalette(), 0, {3, 200, 0xEE, 0xEE, 0, 255, 0xEE, 0xEE}), image, 8);
    ASSERT_NE(image.header, nullptr);
    EXPECT_EQ(image.header->biBitCount, 8);
    EXPECT_EQ(image.header->biClrUsed, 256u);
    const uint8_t* bits = static_cast<const uint8_t*>(image.GetBits());
    EXPECT_EQ(bits[0], 3);
    EXPECT_EQ(bits[1], 200);
    EXPECT_EQ(bits[4], 0);
    EXPECT_EQ(bits[5], 255);
    EXPECT_EQ(image.bounds.bottom, 2);
    EXPECT_EQ(image.bounds.right, 2);
    EXPECT_EQ(image.pixelCount, 4);
}

TEST(XDibImage, TopDownBoundsCarryTheSign)
{
    XDibImage image;
    LoadPixels(MakeBmp(24, 1, -2, {}, 0, {1, 2, 3, 0, 4, 5, 6, 0}), image);
    ASSERT_NE(image.header, nullptr);
    EXPECT_EQ(image.bounds.top, 0);
    EXPECT_EQ(image.bounds.left, 0);
    EXPECT_EQ(image.bounds.bottom, -2);
    EXPECT_EQ(image.bounds.right, 1);
}

TEST(XDibImage, MalformedFilesAreRefused)
{
    const Bytes good = MakeBmp(8, 2, 2, RampPalette(), 0, {3, 200, 0xEE, 0xEE, 0, 255, 0xEE, 0xEE});
    auto with32 = [&](size_t at, uint32_t v) { Bytes b = good; Put32(b, at, v); return b; };
    auto with16 = [&](size_t at, uint32_t v) { Bytes b = good; Put16(b, at, v); return b; };
    struct Bad {
        const char* name;
        Bytes file;
    };
    const std::vector<Bad> cases = {
        {"empty file", {}},
        {"file header only", Bytes(good.begin(), good.begin() + 14)},
        {"information header cut", Bytes(good.begin(), good.begin() + 40)},
        {"palette cut", Bytes(good.begin(), good.begin() + 54 + 100)},
        {"rows cut", Bytes(good.begin(), good.end() - 1)},
        {"width 0", with32(18, 0)},
        {"negative width", with32(18, uint32_t(-2))},
        {"height 0", with32(22, 0)},
        {"height beyond the file", with32(22, 3)},
        {"most negative height", with32(22, 0x80000000u)},
        {"width whose byte count overflows", with32(18, 0x40000001u)},
        {"width beyond 16-bit bounds", with32(18, 0x8000)},
        {"bit count 7", with16(28, 7)},
        {"bit count 0", with16(28, 0)},
        {"run-length compressed", with32(30, BI_RLE8)},
        {"palette larger than the depth allows", with32(46, 257)},
        {"header size 16", with32(14, 16)},
        {"header size beyond the file", with32(14, 0x7FFFFFF0u)},
        {"rows offset beyond the file", with32(10, 0xFFFFFFF0u)},
        {"rows offset inside the palette", with32(10, 54 + 16)},
    };
    for (const Bad& c : cases) {
        XDibImage image;
        std::vector<uint32_t> got = LoadPixels(c.file, image);
        EXPECT_TRUE(got.empty()) << c.name;
        EXPECT_EQ(image.GetBits(), nullptr) << c.name;
        EXPECT_EQ(image.dib, nullptr) << c.name;
    }
}

TEST(XDibImage, MissingFileLeavesAnEmptyImage)
{
    XDibImage image;
    EXPECT_FALSE(image.FromFile("C:\\no such folder\\none.bmp", 32));
    EXPECT_EQ(image.GetBits(), nullptr);
    EXPECT_EQ(image.pixelCount, 0);
}

TEST(XDibImage, ReadsCoreHeaderAndBareInformationHeader)
{
    // 12-byte core header, 1 bit, 2 x 1, palette of 3-byte entries (blue, green, red).
    Bytes core = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 0, 0,
                  12, 0, 0, 0, 2, 0, 1, 0, 1, 0, 1, 0,
                  0x10, 0x20, 0x30, 0x40, 0x50, 0x60,
                  0x40, 0xEE, 0xEE, 0xEE};
    XDibImage a;
    EXPECT_EQ(LoadPixels(core, a), (std::vector<uint32_t>{0x00302010, 0x00605040}));

    // No file header: the information header starts the file and the rows follow the palette.
    Bytes withHeader = MakeBmp(8, 1, 1, Palette({0x00ABCDEF}), 1, {0, 0xEE, 0xEE, 0xEE});
    Bytes bare(withHeader.begin() + 14, withHeader.end());
    XDibImage b;
    EXPECT_EQ(LoadPixels(bare, b), (std::vector<uint32_t>{0x00ABCDEF}));
}

TEST(XDibImage, FromPackedDibCopiesOrWidens)
{
    // A packed 2 x 1 8-bit DIB with a 2-entry palette.
    struct {
        BITMAPINFOHEADER h;
        uint32_t palette[2];
        uint8_t rows[4];
    } packed = {};
    packed.h.biSize = sizeof(BITMAPINFOHEADER);
    packed.h.biWidth = 2;
    packed.h.biHeight = 1;
    packed.h.biPlanes = 1;
    packed.h.biBitCount = 8;
    packed.h.biCompression = BI_RGB;
    packed.h.biClrUsed = 2;
    packed.palette[0] = 0x00102030;
    packed.palette[1] = 0x00405060;
    packed.rows[0] = 1;
    packed.rows[1] = 0;

    XDibImage wide;
    ASSERT_TRUE(wide.FromPackedDib(&packed.h, sizeof packed, nullptr, 0, 32));
    const uint32_t* px = static_cast<const uint32_t*>(wide.GetBits());
    EXPECT_EQ(px[0], 0x00405060u);
    EXPECT_EQ(px[1], 0x00102030u);

    // Same depth: the copy keeps the source's colours, not a default table.
    XDibImage same;
    ASSERT_TRUE(same.FromPackedDib(&packed.h, sizeof packed, nullptr, 0, 8));
    const uint32_t* palette = reinterpret_cast<const uint32_t*>(reinterpret_cast<uint8_t*>(same.header) + 40);
    EXPECT_EQ(palette[0], 0x00102030u);
    EXPECT_EQ(palette[1], 0x00405060u);
    const uint8_t* bits = static_cast<const uint8_t*>(same.GetBits());
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 0);

    // A stated image size beyond the block's room copies only what fits.
    packed.h.biSizeImage = 0x10000;
    XDibImage capped;
    EXPECT_TRUE(capped.FromPackedDib(&packed.h, sizeof packed.h + sizeof packed.palette, packed.rows, sizeof packed.rows, 8));
}

// A packed DIB in memory: 40-byte header, then the palette and rows given.
Bytes PackedDib(uint32_t headerSize, int bits, int32_t width, int32_t height, uint32_t clrUsed, const Bytes& palette,
                const Bytes& rows)
{
    Bytes b(40);
    Put32(b, 0, headerSize);
    Put32(b, 4, uint32_t(width));
    Put32(b, 8, uint32_t(height));
    Put16(b, 12, 1);
    Put16(b, 14, uint32_t(bits));
    Put32(b, 32, clrUsed);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// Frames handed in from memory end at a no-access page: every read stays inside the bytes given,
// and rows shorter than the geometry are refused, in the widening and in the same-depth copy.
TEST(XDibImage, PackedDibsAreReadOnlyInsideTheirBytes)
{
    struct Case {
        const char* name;
        Bytes dib;              // header, palette and (when rows is empty) the rows
        Bytes rows;             // separate rows, placed at their own guard
        std::vector<uint32_t> pixels;  // empty: refused
    };
    const Case cases[] = {
        {"24-bit rows one byte short", PackedDib(40, 24, 3, 2, 0, {}, Bytes(23, 0x11)), {}, {}},
        {"top-down 24-bit rows one byte short", PackedDib(40, 24, 3, -2, 0, {}, Bytes(23, 0x11)), {}, {}},
        {"32-bit rows one pixel short", PackedDib(40, 32, 2, 2, 0, {}, Bytes(12, 0x22)), {}, {}},
        {"16-bit with no rows", PackedDib(40, 16, 3, 1, 0, {}, {}), {}, {}},
        // biClrUsed 0 at 8 bits means a table of 256 entries, which is not there.
        {"8-bit whose implied table is missing", PackedDib(40, 8, 4, 1, 0, {}, {0, 1, 2, 3}), {}, {}},
        {"header size past the bytes", PackedDib(0x7FFFFFF0, 24, 1, 1, 0, {}, Bytes(4, 0)), {}, {}},
        {"separate rows one byte short", PackedDib(40, 24, 3, 1, 0, {}, {}), Bytes(11, 0x33), {}},
        // Exactly enough bytes: read, and the padding past the pixels is never needed.
        {"24-bit exact", PackedDib(40, 24, 1, 2, 0, {}, {1, 2, 3, 0xEE, 4, 5, 6, 0xEE}), {}, {0x00030201, 0x00060504}},
        {"16-bit exact", PackedDib(40, 16, 1, 1, 0, {}, {0x00, 0x7C, 0xEE, 0xEE}), {}, {0x00FF0000}},
        {"1-bit exact", PackedDib(40, 1, 2, 1, 2, Palette({0x00000000, 0x00FFFFFF}), {0x40, 0xEE, 0xEE, 0xEE}), {},
         {0x00000000, 0x00FFFFFF}},
        // Separate rows: a table cut short by the header's bytes is read as far as it goes.
        {"8-bit with a cut table", PackedDib(40, 8, 3, 1, 0, Palette({0x00102030, 0x00405060}), {}), {1, 0, 200, 0xEE},
         {0x00405060, 0x00102030, 0x00000000}},
    };
    GuardedBuffer dibGuard, rowGuard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* dib = reinterpret_cast<const BITMAPINFOHEADER*>(dibGuard.Place(c.dib));
        const void* rows = c.rows.empty() ? nullptr : rowGuard.Place(c.rows);
        const int16_t depth = int16_t(dib->biBitCount);
        XDibImage wide, same;
        const bool widened = wide.FromPackedDib(dib, c.dib.size(), rows, c.rows.size(), 32);
        const bool copied = same.FromPackedDib(dib, c.dib.size(), rows, c.rows.size(), depth);
        if (c.pixels.empty()) {
            EXPECT_FALSE(widened);
            EXPECT_FALSE(copied);
            EXPECT_EQ(wide.GetBits(), nullptr);
            EXPECT_EQ(XDibImage::ExpandTo32(dib, c.dib.size(), rows, c.rows.size()), nullptr);
            continue;
        }
        ASSERT_TRUE(widened);
        EXPECT_TRUE(copied);
        const uint32_t* px = static_cast<const uint32_t*>(wide.GetBits());
        EXPECT_EQ(std::vector<uint32_t>(px, px + c.pixels.size()), c.pixels);
    }
}

TEST(DibFile, AllocDIBHeaderLayout)
{
    struct Case {
        int16_t bits;
        uint32_t colours;
        uint32_t entry1;  // palette entry 1 as B, G, R, 0 read little-endian
    };
    for (const Case& c : {Case{1, 2, 0x00FFFFFF}, Case{4, 16, 0x00800000}, Case{8, 256, 0x00800000},
                          Case{32, 0, 0}}) {
        HGLOBAL block = AllocDIBHeader(c.bits, 5, 3);
        ASSERT_NE(block, nullptr);
        EXPECT_GE(GlobalSize(block), 40 + c.colours * 4 + DibRowSize(c.bits, 5) * 3) << c.bits;
        const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biBitCount, c.bits);
        EXPECT_EQ(h->biClrUsed, c.colours);
        if (c.colours != 0) {
            EXPECT_EQ(reinterpret_cast<const uint32_t*>(h + 1)[1], c.entry1) << c.bits;
        }
        GlobalUnlock(block);
        GlobalFree(block);
    }
    EXPECT_EQ(AllocDIBHeader(7, 5, 3), nullptr);
    EXPECT_EQ(AllocDIBHeader(32, 0, 3), nullptr);
    EXPECT_EQ(AllocDIBHeader(32, 0x7FFFFFFF, 0x7FFFFFFF), nullptr);
}

TEST(DibFile, DIBFromBitmapReadsTheBitmapsPixels)
{
    // A 2 x 2 bitmap whose first stored row is the top one.
    const uint32_t topDown[4] = {0x00112233, 0x00445566, 0x00778899, 0x00AABBCC};
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, topDown);
    ASSERT_NE(bitmap, nullptr);
    HGLOBAL block = DIBFromBitmap(bitmap, BI_RGB, 32, nullptr, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    ASSERT_NE(block, nullptr);
    XDibImage image;
    const BITMAPINFOHEADER* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
    ASSERT_TRUE(image.FromPackedDib(h, GlobalSize(block), nullptr, 0, 32));
    GlobalUnlock(block);
    GlobalFree(block);
    // The DIB is bottom-up: the bottom row comes first.
    const uint32_t* px = static_cast<const uint32_t*>(image.GetBits());
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x778899u);
    EXPECT_EQ(px[1] & 0xFFFFFF, 0xAABBCCu);
    EXPECT_EQ(px[2] & 0xFFFFFF, 0x112233u);
    EXPECT_EQ(px[3] & 0xFFFFFF, 0x445566u);
}

TEST(DibFile, DIBFromBitmapTakesTheBitmapsOwnDepthOrAPaletteOne)
{
    const uint32_t pixels[4] = {0x00000000, 0x00FFFFFF, 0x00FFFFFF, 0x00000000};
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, pixels);
    ASSERT_NE(bitmap, nullptr);
    struct Case {
        WORD asked, bitCount;
        DWORD colours, rowBytes;
    };
    // Bit count 0 is the bitmap's own; 8 bits carry a 256-entry palette ahead of 4-byte rows.
    for (const Case c : {Case{0, 32, 0, 8}, Case{8, 8, 256, 4}, Case{24, 24, 0, 8}}) {
        SCOPED_TRACE(c.asked);
        HGLOBAL block = DIBFromBitmap(bitmap, BI_RGB, c.asked, nullptr, DIB_RGB_COLORS);
        ASSERT_NE(block, nullptr);
        const auto* h = static_cast<const BITMAPINFOHEADER*>(GlobalLock(block));
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biBitCount, c.bitCount);
        EXPECT_EQ(h->biClrUsed, c.colours);
        EXPECT_EQ(h->biSizeImage, c.rowBytes * 2);
        EXPECT_EQ(GlobalSize(block), 40 + c.colours * 4 + c.rowBytes * 2);
        if (c.colours != 0) {
            // Bottom row first: white then black; each index names its palette entry.
            const auto* palette = reinterpret_cast<const RGBQUAD*>(h + 1);
            const uint8_t* rows = reinterpret_cast<const uint8_t*>(palette + c.colours);
            EXPECT_EQ(palette[rows[0]].rgbRed, 0xFF);
            EXPECT_EQ(palette[rows[1]].rgbRed, 0x00);
            EXPECT_EQ(palette[rows[4]].rgbRed, 0x00);
            EXPECT_EQ(palette[rows[5]].rgbGreen, 0xFF);
        }
        GlobalUnlock(block);
        GlobalFree(block);
    }
    EXPECT_EQ(DIBFromBitmap(nullptr, BI_RGB, 32, nullptr, DIB_RGB_COLORS), nullptr);
    DeleteObject(bitmap);
}

namespace {

// The bytes, with `before` bytes of 0xAB ahead of them and 5 bytes of 0xCD after, as a file opened
// for reading and standing at the bitmap's first byte.
struct EmbeddedBitmap {
    EmbeddedBitmap(const Bytes& bitmap, size_t before)
    {
        Bytes file(before, 0xAB);
        file.insert(file.end(), bitmap.begin(), bitmap.end());
        file.insert(file.end(), 5, 0xCD);
        path = WriteTemp(file);
        handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        SetFilePointer(handle, LONG(before), nullptr, FILE_BEGIN);
    }
    ~EmbeddedBitmap()
    {
        CloseHandle(handle);
        DeleteFileA(path.c_str());
    }
    DWORD Position() const { return SetFilePointer(handle, 0, nullptr, FILE_CURRENT); }
    // The next byte the file gives; -1 at the end or when the handle is no longer open.
    int NextByte() const
    {
        uint8_t b = 0;
        DWORD got = 0;
        return ReadFile(handle, &b, 1, &got, nullptr) && got == 1 ? b : -1;
    }
    std::string path;
    HANDLE handle;
};

Bytes BlockBytes(HGLOBAL block)
{
    const uint8_t* p = static_cast<const uint8_t*>(GlobalLock(block));
    Bytes b(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return b;
}

uint32_t At32(const Bytes& b, size_t at)
{
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}

} // namespace

// A bitmap read from where an open file stands: the header block, the file left at the rows, and
// the whole DIB with the file left open after them. Offsets worked by hand: 100 bytes ahead, then
// 14 + 40 header bytes and 2 palette entries of 4 bytes, rows of 4 bytes (2 pixels padded).
TEST(DibFile, ReadsFromAnOpenFilesPosition)
{
    const Bytes palette = Palette({0x00102030, 0x00405060});
    const Bytes rows = {1, 0, 0xEE, 0xEE, 0, 1, 0xEE, 0xEE};
    const Bytes withFileHeader = MakeBmp(8, 2, 2, palette, 2, rows);
    const Bytes bare(withFileHeader.begin() + 14, withFileHeader.end());
    // A 12-byte core header: 1 bit, 3 x 1, palette of 3-byte entries, one row of 4 bytes.
    const Bytes core = {12, 0, 0, 0, 3, 0, 1, 0, 1, 0, 1, 0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xA0, 0, 0, 0};
    struct Case {
        const char* name;
        Bytes bitmap;
        size_t rowsAt;  // from the bitmap's start
        uint32_t colours, important, imageSize;
        Bytes palette;
        Bytes rows;
    };
    const Case cases[] = {
        {"file header", withFileHeader, 54 + 8, 2, 0, 8, palette, rows},
        {"bare information header", bare, 40 + 8, 2, 0, 8, palette, rows},
        {"core header", core, 12 + 6, 2, 2, 4, Palette({0x00332211, 0x00665544}), {0xA0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            EmbeddedBitmap file(c.bitmap, 100);
            HGLOBAL header = ReadDIBFromFile(file.handle);
            ASSERT_NE(header, nullptr);
            const Bytes got = BlockBytes(header);
            GlobalFree(header);
            ASSERT_EQ(got.size(), 40 + c.colours * 4);
            EXPECT_EQ(At32(got, 0), 40u);
            EXPECT_EQ(At32(got, 20), c.imageSize);
            EXPECT_EQ(At32(got, 32), c.colours);
            EXPECT_EQ(At32(got, 36), c.important);
            EXPECT_EQ(Bytes(got.begin() + 40, got.end()), c.palette);
            EXPECT_EQ(file.Position(), 100 + c.rowsAt);
        }
        {
            EmbeddedBitmap file(c.bitmap, 100);
            HGLOBAL dib = ReadDIBFile(file.handle);
            ASSERT_NE(dib, nullptr);
            const Bytes got = BlockBytes(dib);
            GlobalFree(dib);
            ASSERT_EQ(got.size(), 40 + c.colours * 4 + c.rows.size());
            EXPECT_EQ(Bytes(got.begin() + 40 + c.colours * 4, got.end()), c.rows);
            // Still open, right after the rows.
            EXPECT_EQ(file.Position(), 100 + c.rowsAt + c.rows.size());
            EXPECT_EQ(file.NextByte(), 0xCD);
        }
    }
}

// A bitmap whose header promises more than the file holds from where it stands gives null from
// either reader and puts the file back where it was; so does a handle that is not open.
TEST(DibFile, OpenFileReadersRefuseWhatTheFileCannotHold)
{
    const Bytes good = MakeBmp(8, 2, 2, Palette({0x00102030, 0x00405060}), 2, {1, 0, 0xEE, 0xEE, 0, 1, 0xEE, 0xEE});
    Bytes taller = good;
    Put32(taller, 22, 40);  // 40 rows of 4 bytes: far beyond the file
    Bytes colours = good;
    Put32(colours, 46, 256);  // a palette that runs into the rows and past the end
    const struct {
        const char* name;
        Bytes bitmap;
    } cases[] = {{"rows cut", Bytes(good.begin(), good.end() - 1)}, {"height beyond the file", taller},
                 {"palette beyond the file", colours}, {"header cut", Bytes(good.begin(), good.begin() + 30)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trailing bytes stand in for more file after a short bitmap, so cut it at its end.
        for (int reader = 0; reader < 2; ++reader) {
            char dir[MAX_PATH], path[MAX_PATH];
            GetTempPathA(MAX_PATH, dir);
            GetTempFileNameA(dir, "bmp", 0, path);
            Bytes file(60, 0xAB);
            file.insert(file.end(), c.bitmap.begin(), c.bitmap.end());
            FILE* f = std::fopen(path, "wb");
            std::fwrite(file.data(), 1, file.size(), f);
            std::fclose(f);
            HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            SetFilePointer(h, 60, nullptr, FILE_BEGIN);
            EXPECT_EQ(reader == 0 ? ReadDIBFromFile(h) : ReadDIBFile(h), nullptr);
            EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 60u);
            CloseHandle(h);
            DeleteFileA(path);
        }
    }
    EXPECT_EQ(ReadDIBFromFile(INVALID_HANDLE_VALUE), nullptr);
    EXPECT_EQ(ReadDIBFile(INVALID_HANDLE_VALUE), nullptr);
}
