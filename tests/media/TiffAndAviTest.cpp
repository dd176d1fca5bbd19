// TIFF files written here by libtiff, and AVI files written here through the system's AVIFile
// layer, read back through their readers.
#include "media/AVIFile.h"
#include "media/FileSpec.h"
#include "media/TiffFile.h"
#include "tests/media/MediaFixtures.h"
#include "tests/media/MediaTestFiles.h"
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

// Assembles the value byte by byte, so neither alignment nor the host's byte order matters.
// Indexing is unchecked: at + 3 must lie inside b.
uint32_t LE32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Points the first directory's strip offsets past the end of the file.
void BreakStripOffsets(Bytes& b)
{
    // A TIFF header holds the first directory's offset in bytes 4 to 7. It is read low byte first,
    // so the file must be little-endian.
    const uint32_t ifd = LE32At(b, 4);
    const unsigned count = b[ifd] | b[ifd + 1] << 8;
    for (unsigned i = 0; i < count; ++i) {
        // Directory entries follow the two-byte count, 12 bytes each: tag at 0, type at 2, value
        // count at 4, value or offset at 8.
        const size_t entry = ifd + 2 + 12 * i;
        if ((b[entry] | b[entry + 1] << 8) == TIFFTAG_STRIPOFFSETS) {
            // Low byte first this makes 0x7FFFFF00. With one strip the field is the strip's offset
            // itself, with several it locates their array; either way it points far beyond a small
            // file.
            b[entry + 8] = 0x00;
            b[entry + 9] = 0xFF;
            b[entry + 10] = 0xFF;
            b[entry + 11] = 0x7F;
        }
    }
}

}  // namespace

TEST(TiffFileTest, RgbGivesABottomUpWorldWithBlueInTheLowByte)
{
    TiffHandlersInstalled handlers;
    ScratchDir dir;
    const std::string path = dir.PathOf("rgb.tif");
    // Red = 10 x + 1, green = 50 y + 2, blue = 200.
    ASSERT_TRUE(WriteTiff(path, 3, 2, 3, 0, [](uint32_t x, uint32_t y, int s) {
        return uint8_t(s == 0 ? 10 * x + 1 : s == 1 ? 50 * y + 2 : 200);
    }));
    FileSpec spec(path.c_str());
    TiffFile reader(spec);
    ASSERT_TRUE(reader.IsOpen());
    XGWorld world;
    ASSERT_EQ(reader.Read(&world), noErr);
    EXPECT_EQ(world.Width(), 3);
    EXPECT_EQ(world.Height(), 2);
    EXPECT_TRUE(world.bottomUp);
    // In memory: the image's bottom row (y = 1) first.
    const uint32_t* memory = reinterpret_cast<const uint32_t*>(world.pixels);
    // Pixel (0, 1): red 1, green 50 + 2 = 0x34, blue 200 = 0xC8. Two pixels on, red is 21 = 0x15.
    // Index 3 starts the next row in memory, the image's top one, where green is 2.
    EXPECT_EQ(memory[0], 0xFF0134C8u);
    EXPECT_EQ(memory[2], 0xFF1534C8u);
    EXPECT_EQ(memory[3], 0xFF0102C8u);
    EXPECT_EQ(PixelAt(world, 1, 0), 0xFF0B02C8u);
}

TEST(TiffFileTest, AnAlphaSampleIsKept)
{
    TiffHandlersInstalled handlers;
    ScratchDir dir;
    const std::string path = dir.PathOf("rgba.tiff");
    // Associated alpha: libtiff hands the samples on as they are.
    ASSERT_TRUE(WriteTiff(path, 2, 1, 4, EXTRASAMPLE_ASSOCALPHA, [](uint32_t x, uint32_t, int s) {
        const uint8_t px[2][4] = {{0x10, 0x20, 0x30, 0x40}, {0x00, 0x00, 0x00, 0x00}};
        return px[x][s];
    }));
    FileSpec spec(path.c_str());
    TiffFile reader(spec);
    XGWorld world;
    ASSERT_EQ(reader.Read(&world), noErr);
    // Alpha 0x40 moves to the top byte and the colours stay unscaled.
    EXPECT_EQ(PixelAt(world, 0, 0), 0x40102030u);
    EXPECT_EQ(PixelAt(world, 1, 0), 0x00000000u);
}

TEST(TiffFileTest, DamagedAndOversizedFilesAnswerMinus36)
{
    TiffHandlersInstalled handlers;
    ScratchDir dir;
    auto grey = [](uint32_t x, uint32_t y, int) { return uint8_t(x + y); };
    const std::string whole = dir.PathOf("whole.tif");
    ASSERT_TRUE(WriteTiff(whole, 64, 64, 3, 0, grey));
    const Bytes bytes = ReadFileBytes(whole);
    Bytes brokenStrip = bytes;
    BreakStripOffsets(brokenStrip);
    const std::string wide = dir.PathOf("wide.tif");
    // This file is well formed, so its width alone must cause the refusal.
    ASSERT_TRUE(WriteTiff(wide, 40000, 1, 1, 0, grey));
    struct Case {
        const char* what;
        std::string path;
    } cases[] = {
        {"cut in half", dir.Write("half.tif", Bytes(bytes.begin(), bytes.begin() + bytes.size() / 2))},
        {"strips past the end", dir.Write("strip.tif", brokenStrip)},
        {"40000 pixels wide", wide},
        {"not a TIFF", dir.Write("text.tif", Bytes{'h', 'e', 'l', 'l', 'o'})},
        {"missing", dir.PathOf("none.tif")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSpec spec(c.path.c_str());
        TiffFile reader(spec);
        XGWorld world;
        EXPECT_EQ(reader.Read(&world), ioErr);
        // The code must also stay in the reader after Read has returned it.
        EXPECT_EQ(reader.GetError(), ioErr);
    }
    FileSpec spec(whole.c_str());
    TiffFile reader(spec);
    // The file is the undamaged one, so only the null world can be at fault.
    EXPECT_EQ(reader.Read(nullptr), paramErr);
}

TEST(TiffFileTest, HandlersAreInstalledOnceAndStay)
{
    // Counts are compared with this starting value, so the test does not depend on it being zero.
    const int32_t before = TiffHandlerInstallCount();
    InstallTiffHandlers();
    EXPECT_EQ(TiffHandlerInstallCount(), before + 1);
    ReleaseTiffHandlers();
    EXPECT_EQ(TiffHandlerInstallCount(), before);
    // libtiff's reports go to the handlers, not to the console or a box.
    TiffHandlersInstalled handlers;
    // The result is dropped because only the handlers' record of the failure matters here.
    TIFFOpen("Z:\\no\\such\\file.tif", "r");
    EXPECT_EQ(GetTiffErrorWord(), ioErr);
    EXPECT_NE(std::string(GetTiffMessage()), "");
}

TEST(AVIFileTest, FramesAreFoundByTimeAndPastTheEndShowTheLast)
{
    ScratchDir dir;
    const std::string path = dir.PathOf("take.avi");
    ASSERT_TRUE(WriteAvi(path, 100));
    FileSpec spec(path.c_str());
    struct Case {
        float rate;
        bool fields;
        int32_t frame;
        int32_t milliseconds;
        int sample;
        int32_t frames;
    } cases[] = {
        {25.0f, false, 50, 2000, 50, 100},
        {25.0f, true, 50, 1000, 25, 100},
        {25.0f, false, 1000, 40000, 99, 100},
        {29.97f, false, 0, 0, 0, 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " " << c.fields << " " << c.frame);
        AVIFile reader(spec, c.rate, c.fields);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(reader.GetFrameCount(), c.frames);
        reader.SetCurrentFrame(c.frame);
        EXPECT_EQ(reader.CurrentFrameTime(), c.milliseconds);
        XGWorld world;
        ASSERT_EQ(reader.Read(&world), noErr);
        EXPECT_EQ(world.Width(), 2);
        EXPECT_EQ(world.Height(), 2);
        EXPECT_TRUE(world.bottomUp);
        // The sample number is in blue and its complement in green, so each frame identifies
        // itself: sample 50 gives 0xCD32.
        const uint32_t low = uint32_t(c.sample) | uint32_t(255 - c.sample) << 8;
        EXPECT_EQ(PixelAt(world, 1, 0), 0x00800000u | low);  // alpha 0 from a 24-bit stream
        EXPECT_EQ(PixelAt(world, 0, 1), 0x00400000u | low);
    }
}

TEST(AVIFileTest, FilesThatAreNoMoviesAreRefused)
{
    ScratchDir dir;
    const char* names[] = {"text.avi", "missing.avi"};
    // Only the RIFF signature and part of its size field; missing.avi is never written.
    dir.Write("text.avi", Bytes{'R', 'I', 'F', 'F', 0, 0});
    for (const char* name : names) {
        SCOPED_TRACE(name);
        FileSpec spec(dir.PathOf(name).c_str());
        AVIFile reader(spec, 25.0f, false);
        XGWorld world;
        EXPECT_FALSE(reader.IsOpen());
        // Checked before Read, so construction alone must have recorded the error.
        EXPECT_EQ(reader.GetError(), ioErr);
        EXPECT_EQ(reader.GetFrameCount(), 0);
        EXPECT_EQ(reader.Read(&world), ioErr);
    }
}
