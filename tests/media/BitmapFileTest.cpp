// Windows bitmap files through the BMP reader: every bit count, the header variants, padding,
// and headers that lie about their sizes. Expected pixels from the format: palette entries as
// stored, 5-bit channels v x 8 + v / 4, alpha 0 unless a 32-bit file or a palette entry holds it.
#include "media/BitmapFile.h"
#include "media/FileSpec.h"
#include "tests/media/MediaTestFiles.h"
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

struct Bmp {
    int headerSize = 40;  // 12 core, 40 information, 124 V5
    int32_t width = 1;
    int32_t height = 1;
    int bits = 24;
    uint32_t compression = 0;
    uint32_t sizeImage = 0;
    uint32_t clrUsed = 0;
    Bytes palette;  // as stored (3 or 4 bytes an entry)
    Bytes rows;     // as stored, padding included
    bool fileHeader = true;

    Bytes Build() const
    {
        LE info;
        if (headerSize == 12) {
            info.U32(12).U16(width).U16(height).U16(1).U16(bits);
        } else {
            info.U32(uint32_t(headerSize)).U32(uint32_t(width)).U32(uint32_t(height)).U16(1).U16(bits);
            info.U32(compression).U32(sizeImage).U32(0).U32(0).U32(clrUsed).U32(0);
            if (headerSize >= 40)
                info.Raw(Bytes(size_t(headerSize - 40), 0));
            else
                info.bytes.resize(size_t(headerSize));
        }
        LE file;
        if (fileHeader) {
            const uint32_t offset = 14 + uint32_t(info.bytes.size() + palette.size());
            file.U8('B').U8('M').U32(offset + uint32_t(rows.size())).U16(0).U16(0).U32(offset);
        }
        file.Raw(info.bytes).Raw(palette).Raw(rows);
        return file.bytes;
    }
};

// Reads the bytes as a .bmp file.
OSErr ReadBmp(const Bytes& bytes, XGWorld& world, const char* name = "t.bmp")
{
    ScratchDir dir;
    FileSpec spec(dir.Write(name, bytes).c_str());
    BitmapFile reader(spec);
    EXPECT_TRUE(reader.IsOpen());
    const OSErr error = reader.Read(&world);
    EXPECT_EQ(reader.GetError(), error);
    return error;
}

}  // namespace

TEST(BitmapFileTest, EveryBitCountGivesItsBGRABytes)
{
    struct Case {
        const char* what;
        Bmp bmp;
        std::vector<uint32_t> pixels;  // top row first
    };
    Bmp one;
    one.width = 3;
    one.bits = 1;
    one.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    one.rows = {0xA0, 0, 0, 0};  // 1 0 1
    Bmp four;
    four.width = 2;
    four.bits = 4;
    for (int i = 0; i < 16; ++i)
        four.palette.insert(four.palette.end(), {uint8_t(i * 16), uint8_t(i), uint8_t(255 - i), 0});
    four.rows = {0x5A, 0, 0, 0};
    Bmp eight;  // 16 colours used; the reserved byte of an entry comes through as alpha
    eight.width = 2;
    eight.bits = 8;
    eight.clrUsed = 16;
    eight.palette = four.palette;
    eight.palette[4 * 15 + 3] = 0x77;
    eight.rows = {15, 3, 0, 0};
    Bmp sixteen;
    sixteen.width = 2;
    sixteen.bits = 16;
    sixteen.rows = {0xFF, 0x7F, 0x21, 0x04};
    Bmp twentyFour;  // width 3: 9 bytes and 3 of padding a row, bottom row first
    twentyFour.width = 3;
    twentyFour.height = 2;
    twentyFour.rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE, 0xEE, 0xEE};
    Bmp thirtyTwo;
    thirtyTwo.bits = 32;
    thirtyTwo.rows = {1, 2, 3, 0x80};
    Bmp core;  // 12-byte header, 3-byte palette entries
    core.headerSize = 12;
    core.width = 2;
    core.bits = 8;
    for (int i = 0; i < 256; ++i)
        core.palette.insert(core.palette.end(), {uint8_t(i), uint8_t(255 - i), 0x42});
    core.rows = {7, 200, 0, 0};
    Bmp v5;  // 124-byte header: the palette follows the whole header
    v5.headerSize = 124;
    v5.width = 2;
    v5.bits = 8;
    v5.clrUsed = 2;
    v5.palette = {0x11, 0x22, 0x33, 0, 0x44, 0x55, 0x66, 0};
    v5.rows = {1, 0, 0, 0};
    Bmp bare = twentyFour;  // no file header: the rows follow the palette
    bare.fileHeader = false;
    Bmp topDown = twentyFour;
    topDown.height = -2;
    const Case cases[] = {
        {"1 bit", one, {0x00FFFFFFu, 0x00000000u, 0x00FFFFFFu}},
        {"4 bits", four, {0x00FA0550u, 0x00F50AA0u}},
        {"8 bits, 16 colours", eight, {0x77F00FF0u, 0x00FC0330u}},
        {"16 bits", sixteen, {0x00FFFFFFu, 0x00080808u}},
        {"24 bits, width 3", twentyFour, {0x000D0C0Bu, 0x00100F0Eu, 0x00131211u, 0x00030201u, 0x00060504u, 0x00090807u}},
        {"32 bits", thirtyTwo, {0x80030201u}},
        {"core header", core, {0x0042F807u, 0x004237C8u}},
        {"V5 header", v5, {0x00665544u, 0x00332211u}},
        {"no file header", bare, {0x000D0C0Bu, 0x00100F0Eu, 0x00131211u, 0x00030201u, 0x00060504u, 0x00090807u}},
        {"top-down rows", topDown, {0x00030201u, 0x00060504u, 0x00090807u, 0x000D0C0Bu, 0x00100F0Eu, 0x00131211u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XGWorld world;
        ASSERT_EQ(ReadBmp(c.bmp.Build(), world), noErr);
        EXPECT_EQ(world.bounds.left, 0);
        EXPECT_EQ(world.bounds.top, 0);
        EXPECT_EQ(world.Width(), c.bmp.width);
        EXPECT_EQ(TopDownPixels(world), c.pixels);
    }
}

TEST(BitmapFileTest, HeadersThatLieAreRefused)
{
    Bmp good;
    good.width = 2;
    good.height = 2;
    good.rows = Bytes(16, 0x33);
    Bmp tinySizeImage = good;  // the rows are sized from width, height and bits, not from this field
    tinySizeImage.sizeImage = 4;
    Bmp tinyAndCut = tinySizeImage;
    tinyAndCut.rows.resize(4);
    Bmp manyColours;
    manyColours.bits = 8;
    manyColours.clrUsed = 0x40000000;
    manyColours.rows = {0, 0, 0, 0};
    Bmp overflow;
    overflow.width = 0x10000;
    overflow.height = 0x10000;
    overflow.bits = 32;
    Bmp compressed = good;
    compressed.compression = 1;
    Bmp odd = good;
    odd.bits = 2;
    Bmp shortHeader = good;
    shortHeader.headerSize = 16;
    Bmp noPalette;
    noPalette.bits = 8;
    noPalette.rows = {0, 0, 0, 0};  // 256 entries promised, none there
    struct Case {
        const char* what;
        Bytes bytes;
        OSErr error;
    } cases[] = {
        {"tiny biSizeImage, rows all there", tinySizeImage.Build(), noErr},
        {"tiny biSizeImage, rows cut to it", tinyAndCut.Build(), ioErr},
        {"huge biClrUsed", manyColours.Build(), ioErr},
        {"width x height past 32 bits", overflow.Build(), ioErr},
        {"compressed", compressed.Build(), ioErr},
        {"2 bits a pixel", odd.Build(), ioErr},
        {"16-byte header", shortHeader.Build(), ioErr},
        {"palette missing", noPalette.Build(), ioErr},
        {"truncated file header", Bytes{'B', 'M', 1, 2}, ioErr},
        {"empty file", Bytes(), ioErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XGWorld world;
        EXPECT_EQ(ReadBmp(c.bytes, world), c.error);
    }
    FileSpec none("C:\\no\\such.bmp");
    BitmapFile missing(none);
    XGWorld world;
    EXPECT_TRUE(missing.IsOpen());
    EXPECT_EQ(missing.Read(nullptr), paramErr);
    EXPECT_EQ(missing.Read(&world), ioErr);
}

TEST(BitmapFileTest, AWorldOfThePicturesSizeKeepsItsBlock)
{
    Bmp b;
    b.width = 2;
    b.rows = {1, 1, 1, 2, 2, 2, 0, 0};
    const Rect r = {0, 0, 1, 2};
    XGWorld world(&r);
    uint8_t* block = world.pixels;
    ASSERT_EQ(ReadBmp(b.Build(), world), noErr);
    EXPECT_EQ(world.pixels, block);
    EXPECT_EQ(PixelAt(world, 1, 0), 0x00020202u);
}
