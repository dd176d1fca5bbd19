// TIFF files written here by libtiff, and AVI files written here through the system's AVIFile
// layer, read back through their readers.
#include "media/AVIFile.h"
#include "media/FileSpec.h"
#include "media/TiffFile.h"
#include "tests/media/MediaTestFiles.h"
#include <gtest/gtest.h>
#include <tiffio.h>

using namespace mediatest;

namespace {

// An 8-bit-per-sample contiguous TIFF, rows top first, whose sample s of pixel (x, y) is
// sample(x, y, s); extra: 0 none, else the kind of the fourth sample.
template <class F>
bool WriteTiff(const std::string& path, uint32_t width, uint32_t height, int samples, uint16_t extra, F sample)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    if (extra != 0) {
        uint16_t kinds[1] = {extra};
        TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, kinds);
    }
    std::vector<uint8_t> row(size_t(width) * samples);
    bool ok = true;
    for (uint32_t y = 0; y < height && ok; ++y) {
        for (uint32_t x = 0; x < width; ++x)
            for (int s = 0; s < samples; ++s)
                row[size_t(x) * samples + s] = sample(x, y, s);
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

uint32_t LE32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Points the first directory's strip offsets past the end of the file.
void BreakStripOffsets(Bytes& b)
{
    const uint32_t ifd = LE32At(b, 4);
    const unsigned count = b[ifd] | b[ifd + 1] << 8;
    for (unsigned i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * i;
        if ((b[entry] | b[entry + 1] << 8) == TIFFTAG_STRIPOFFSETS) {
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
        EXPECT_EQ(reader.GetError(), ioErr);
    }
    FileSpec spec(whole.c_str());
    TiffFile reader(spec);
    EXPECT_EQ(reader.Read(nullptr), paramErr);
}

TEST(TiffFileTest, HandlersAreInstalledOnceAndStay)
{
    const int32_t before = TiffHandlerInstallCount();
    InstallTiffHandlers();
    EXPECT_EQ(TiffHandlerInstallCount(), before + 1);
    ReleaseTiffHandlers();
    EXPECT_EQ(TiffHandlerInstallCount(), before);
    // libtiff's reports go to the handlers, not to the console or a box.
    TiffHandlersInstalled handlers;
    TIFFOpen("Z:\\no\\such\\file.tif", "r");
    EXPECT_EQ(GetTiffErrorWord(), ioErr);
    EXPECT_NE(std::string(GetTiffMessage()), "");
}

namespace {

// An uncompressed 24-bit AVI of `count` 2 x 2 frames at 25 per second, written through AVIFile.
// Frame i: bottom row (i, 255 - i, 0x40), top row (i, 255 - i, 0x80) as blue, green, red.
bool WriteAvi(const std::string& path, int count)
{
    AVIFileInit();
    PAVIFILE file = nullptr;
    bool ok = AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr) == 0;
    PAVISTREAM stream = nullptr;
    if (ok) {
        AVISTREAMINFOA info = {};
        info.fccType = streamtypeVIDEO;
        info.dwScale = 1;
        info.dwRate = 25;
        info.dwSuggestedBufferSize = 16;
        SetRect(&info.rcFrame, 0, 0, 2, 2);
        ok = AVIFileCreateStreamA(file, &stream, &info) == 0;
    }
    if (ok) {
        BITMAPINFOHEADER format = {};
        format.biSize = sizeof format;
        format.biWidth = 2;
        format.biHeight = 2;
        format.biPlanes = 1;
        format.biBitCount = 24;
        format.biCompression = BI_RGB;
        format.biSizeImage = 16;
        ok = AVIStreamSetFormat(stream, 0, &format, sizeof format) == 0;
    }
    for (int i = 0; ok && i < count; ++i) {
        const uint8_t b = uint8_t(i), g = uint8_t(255 - i);
        uint8_t bits[16] = {b, g, 0x40, b, g, 0x40, 0, 0, b, g, 0x80, b, g, 0x80, 0, 0};
        ok = AVIStreamWrite(stream, i, 1, bits, sizeof bits, AVIIF_KEYFRAME, nullptr, nullptr) == 0;
    }
    if (stream != nullptr)
        AVIStreamRelease(stream);
    if (file != nullptr)
        AVIFileRelease(file);
    AVIFileExit();
    return ok;
}

}  // namespace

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
        const uint32_t low = uint32_t(c.sample) | uint32_t(255 - c.sample) << 8;
        EXPECT_EQ(PixelAt(world, 1, 0), 0x00800000u | low);  // alpha 0 from a 24-bit stream
        EXPECT_EQ(PixelAt(world, 0, 1), 0x00400000u | low);
    }
}

TEST(AVIFileTest, FilesThatAreNoMoviesAreRefused)
{
    ScratchDir dir;
    const char* names[] = {"text.avi", "missing.avi"};
    dir.Write("text.avi", Bytes{'R', 'I', 'F', 'F', 0, 0});
    for (const char* name : names) {
        SCOPED_TRACE(name);
        FileSpec spec(dir.PathOf(name).c_str());
        AVIFile reader(spec, 25.0f, false);
        XGWorld world;
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.GetError(), ioErr);
        EXPECT_EQ(reader.GetFrameCount(), 0);
        EXPECT_EQ(reader.Read(&world), ioErr);
    }
}
