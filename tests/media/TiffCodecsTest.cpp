// TIFF files from the native libtiff tools in every compression the library is built with, read
// through the reader and compared byte for byte with the host's tiff2rgba decoding of each.
#include "media/FileSpec.h"
#include "media/TiffFile.h"
#include "tests/media/MediaTestFiles.h"
#include "tests/media/TiffSamples.h"
#include <gtest/gtest.h>
#include <tiffio.h>

using namespace mediatest;

namespace {

// tiff2rgba's bytes (red, green, blue, alpha; top row first) as the engine's pixel values.
std::vector<uint32_t> EnginePixels(const Bytes& rgba)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        out.push_back(uint32_t(rgba[i + 3]) << 24 | uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
    return out;
}

}  // namespace

TEST(TiffCodecs, EveryFileReadsAsTheHostsTiff2rgbaDecodesIt)
{
    TiffHandlersInstalled handlers;
    // The file, and the reference: tiff2rgba's decoding of the file, or of the same picture
    // stored uncompressed (lossless cases share it). The two grey tile cases are held to their
    // picture in strips: Debian's libtiff shears their last column of tiles.
    struct Case {
        const char* file;
        const char* reference;
    } cases[] = {
        {"rgb8-none-le-strips.tif", "rgb8.rgba"},
        {"rgb16-none-be-strips.tif", "rgb16.rgba"},
        {"cmyk8-none-le-tiles.tif", "cmyk8.rgba"},
        {"palette4-none-be-strips.tif", "palette4.rgba"},
        {"rgb8-lzw-be-tiles.tif", "rgb8.rgba"},
        {"grey16-lzw-le-strips.tif", "grey16.rgba"},
        {"palette8-lzw-le-strips.tif", "palette8.rgba"},
        {"greya8-lzw-be-tiles.tif", "greya8.rgba"},
        {"grey8-packbits-be-strips.tif", "grey8.rgba"},
        {"white1-packbits-le-strips.tif", "white1.rgba"},
        {"rgba8-packbits-le-tiles.tif", "rgba8.rgba"},
        {"rgb8-zip-le-strips.tif", "rgb8.rgba"},
        {"rgba16-zip-be-tiles.tif", "rgba16.rgba"},
        {"grey8-zip-be-tiles.tif", "grey8.rgba"},
        {"white8-zip-le-strips.tif", "white8.rgba"},
        {"palette8-zip-be-strips.tif", "palette8.rgba"},
        {"cmyk8-zip-le-planes.tif", "cmyk8.rgba"},
        {"rgba8-zip-be-planes.tif", "rgba8.rgba"},
        {"rgb8-jpeg-le-strips.tif", "rgb8-jpeg-le-strips.rgba"},
        {"rgb8-jpegrgb-be-tiles.tif", "rgb8-jpegrgb-be-tiles.rgba"},
        {"grey8-jpeg-le-tiles.tif", "grey8-jpeg-le-tiles.rgba"},
        {"rgb8-oldjpeg-le-strips.tif", "rgb8-oldjpeg-le-strips.rgba"},
        {"rgb16-lzma-be-strips.tif", "rgb16.rgba"},
        {"grey8-lzma-le-tiles.tif", "grey8.rgba"},
        {"rgba8-zstd-be-strips.tif", "rgba8.rgba"},
        {"grey16-zstd-le-tiles.tif", "grey16.rgba"},
        {"rgb8-webp-le-strips.tif", "rgb8-webp-le-strips.rgba"},
        {"rgba8-webplossless-be-tiles.tif", "rgba8.rgba"},
        {"white1-g4-le-strips.tif", "white1.rgba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes reference = ReadFileBytes(TiffSample(c.reference));
        ASSERT_EQ(reference.size(), size_t(kTiffSampleWidth) * kTiffSampleHeight * 4);
        FileSpec spec(TiffSample(c.file).c_str());
        TiffFile reader(spec);
        ASSERT_TRUE(reader.IsOpen());
        XGWorld world;
        ASSERT_EQ(reader.Read(&world), noErr) << GetTiffMessage();
        ASSERT_EQ(world.Width(), kTiffSampleWidth);
        ASSERT_EQ(world.Height(), kTiffSampleHeight);
        const std::vector<uint32_t> expected = EnginePixels(reference), read = TopDownPixels(world);
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            if (read[i] != expected[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << "first at x " << first % kTiffSampleWidth << " y " << first / kTiffSampleWidth
                                 << ": " << std::hex << read[first] << " for " << expected[first];
    }
}

TEST(TiffCodecs, ADamagedChunkOfEachCodecIsRefused)
{
    TiffHandlersInstalled handlers;
    ScratchDir dir;
    for (const char* name : kTiffCodecSamples) {
        SCOPED_TRACE(name);
        const std::string path = TiffSample(name);
        TIFF* tif = TIFFOpen(path.c_str(), "r");
        ASSERT_NE(tif, nullptr);
        uint16_t compression = 0;
        TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
        const uint64_t at = TIFFGetStrileOffset(tif, 0), size = TIFFGetStrileByteCount(tif, 0);
        TIFFClose(tif);
        Bytes bytes = ReadFileBytes(path);
        ASSERT_LE(at + size, bytes.size());
        // Uncompressed data has no form to break (strips past the end are TiffFileTest's).
        if (compression == COMPRESSION_NONE)
            continue;
        // Zeros are well-formed fax codes, so that codec gets noise; the others get zeros.
        uint32_t noise = 12345;
        for (uint64_t i = at; i < at + size; ++i) {
            noise = noise * 1103515245u + 12345u;
            bytes[size_t(i)] = compression == COMPRESSION_CCITTFAX4 ? uint8_t(noise >> 16) : 0;
        }
        FileSpec spec(dir.Write("damaged.tif", bytes).c_str());
        TiffFile reader(spec);
        XGWorld world;
        EXPECT_EQ(reader.Read(&world), ioErr);
    }
}
