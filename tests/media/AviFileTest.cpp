// AVI files of every uncompressed depth written through the system's AVIFile layer, files laid
// out as other writers lay them, crafted frames that lie about their size, and files written by
// ffmpeg compared with ffmpeg's own decoding of them.
#include "media/AVIFile.h"
#include "media/FileSpec.h"
#include "tests/media/MediaFixtures.h"
#include "tests/media/MediaTestFiles.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <iterator>

using namespace mediatest;

namespace {

// Reads the frame at `frame` host frames (25 per second) into the world.
OSErr ReadFrame(const std::string& path, int32_t frame, XGWorld& world)
{
    FileSpec spec(path.c_str());
    AVIFile reader(spec, 25.0f, false);
    reader.SetCurrentFrame(frame);
    return reader.Read(&world);
}

Bytes Palette(std::initializer_list<uint32_t> entries)
{
    LE p;
    for (uint32_t e : entries)
        p.U32(e);
    return p.bytes;
}

}  // namespace

TEST(AVIFileTest, EveryUncompressedDepthIsWidenedAtTheSampleOfItsTime)
{
    // Frame i of 2 x 2 pixels; expected pixels of frame 3, top row first, worked by hand.
    struct Case {
        const char* name;
        AviFormat format;
        Bytes (*rows)(int i);
        uint32_t topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        // Table entry k: blue 0x10 k, green 0x80, red 0xF0 - k, reserved k; indices bottom row
        // (i, i + 1), top row (i + 2, i + 3), each modulo 4.
        {"8-bit with its table",
         AviFormat{8, 2, 2, Palette({0x00F08000, 0x01EF8010, 0x02EE8020, 0x03ED8030})},
         [](int i) { return Bytes{uint8_t(i & 3), uint8_t((i + 1) & 3), 0, 0, uint8_t((i + 2) & 3), uint8_t((i + 3) & 3), 0, 0}; },
         0x01EF8010, 0x02EE8020, 0x03ED8030, 0x00F08000},
        // 5-5-5 words: bottom (blue i, green 31), top (red 31, white); each 5-bit c becomes c << 3 | c >> 2.
        {"16-bit",
         AviFormat{16, 2, 2, {}},
         [](int i) { return Bytes{uint8_t(i), 0x00, 0xE0, 0x03, 0x00, 0x7C, 0xFF, 0x7F}; },
         0x00FF0000, 0x00FFFFFF, 0x00000018, 0x0000FF00},
        // A top-down frame: the first stored row is the top one.
        {"24-bit top-down",
         AviFormat{24, 2, -2, {}},
         [](int i) { return Bytes{uint8_t(i), 1, 2, uint8_t(i), 3, 4, 0, 0, uint8_t(i), 5, 6, uint8_t(i), 7, 8, 0, 0}; },
         0x00020103, 0x00040303, 0x00060503, 0x00080703},
        // The fourth byte is kept as stored.
        {"32-bit",
         AviFormat{32, 2, 2, {}},
         [](int i) {
             const uint8_t b = uint8_t(i);
             return Bytes{b, 0, 0, 0x80, b, 0x11, 0, 0x80, b, 0, 0x22, 0x81, b, 0x11, 0x22, 0x81};
         },
         0x81220003, 0x81221103, 0x80000003, 0x80001103},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.PathOf("depth.avi");
        ASSERT_TRUE(WriteAviFrames(path, c.format, 5, c.rows));
        XGWorld world;
        ASSERT_EQ(ReadFrame(path, 3, world), noErr);
        ASSERT_EQ(world.Width(), 2);
        ASSERT_EQ(world.Height(), 2);
        EXPECT_EQ(world.bottomUp, c.format.height > 0);
        EXPECT_EQ(PixelAt(world, 0, 0), c.topLeft);
        EXPECT_EQ(PixelAt(world, 1, 0), c.topRight);
        EXPECT_EQ(PixelAt(world, 0, 1), c.bottomLeft);
        EXPECT_EQ(PixelAt(world, 1, 1), c.bottomRight);
    }
}

// Writers that store uncompressed samples as 'NNdc' chunks and set the main header's flag that
// the chunk type tells key frames make the system's frame decompressor hand back an earlier sample;
// every frame must still come from its own sample.
TEST(AVIFileTest, UncompressedSamplesStoredAsCompressedChunksAreFoundByTime)
{
    const AviFormat format{24, 1, 1, {}};
    std::vector<Bytes> samples;
    for (int i = 0; i < 6; ++i)
        samples.push_back(Bytes{uint8_t(10 * i), 0x20, 0x30, 0});
    ScratchDir dir;
    for (const bool dc : {false, true}) {
        SCOPED_TRACE(dc ? "dc chunks, chunk type trusted" : "db chunks");
        const std::string path = dir.Write("take.avi", AviFileBytes(format, samples, dc, dc));
        for (const int32_t frame : {0, 1, 4, 2, 5, 5, 3}) {
            SCOPED_TRACE(frame);
            XGWorld world;
            ASSERT_EQ(ReadFrame(path, frame, world), noErr);
            EXPECT_EQ(PixelAt(world, 0, 0), 0x00302000u | uint32_t(10 * frame));
        }
    }
}

TEST(AVIFileTest, FramesSmallerThanTheirGeometryAreRefused)
{
    struct Case {
        const char* name;
        AviFormat format;
        size_t stored;  // bytes of the damaged sample 1
    } cases[] = {
        {"24-bit 4 x 2 holding one row", AviFormat{24, 4, 2, {}}, 12},
        {"32-bit 2 x 2 one byte short", AviFormat{32, 2, 2, {}}, 15},
        {"16-bit 3 x 1 without its row's padding", AviFormat{16, 3, 1, {}}, 6},
        {"8-bit 4 x 1 three indices", AviFormat{8, 4, 1, Palette({0x00FF0000, 0x0000FF00})}, 3},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Samples 0 and 2 are whole, every byte 0x01 and 0x02 (palette index 1 at 8 bits).
        const std::vector<Bytes> samples = {Bytes(c.format.ImageBytes(), 0x01), Bytes(c.stored, 0x55),
                                            Bytes(c.format.ImageBytes(), 0x01)};
        const std::string path = dir.Write("short.avi", AviFileBytes(c.format, samples, false, false));
        FileSpec spec(path.c_str());
        AVIFile reader(spec, 25.0f, false);
        ASSERT_TRUE(reader.IsOpen());
        XGWorld world;
        ASSERT_EQ(reader.Read(&world), noErr);
        const std::vector<uint32_t> first = TopDownPixels(world);
        reader.SetCurrentFrame(1);
        EXPECT_EQ(reader.Read(&world), ioErr);
        EXPECT_EQ(TopDownPixels(world), first) << "the world keeps its earlier pixels";
        reader.SetCurrentFrame(2);
        EXPECT_EQ(reader.Read(&world), noErr);
    }

    // An empty sample is a dropped frame: it shows the sample before it.
    const AviFormat one{24, 1, 1, {}};
    const std::string dropped =
        dir.Write("drop.avi", AviFileBytes(one, {Bytes{1, 2, 3, 0}, Bytes{}, Bytes{7, 8, 9, 0}}, false, false));
    for (const int32_t frame : {1, 2}) {
        XGWorld world;
        ASSERT_EQ(ReadFrame(dropped, frame, world), noErr) << frame;
        EXPECT_EQ(PixelAt(world, 0, 0), frame == 1 ? 0x00030201u : 0x00090807u) << frame;
    }

    // A stream header that states more samples than the file holds: frames past those held show
    // the last one, as frames past the stated length do.
    const std::string overstated =
        dir.Write("long.avi", AviFileBytes(one, {Bytes{1, 2, 3, 0}, Bytes{4, 5, 6, 0}}, false, false, 50));
    for (const int32_t frame : {1, 2, 40}) {
        XGWorld world;
        ASSERT_EQ(ReadFrame(overstated, frame, world), noErr) << frame;
        EXPECT_EQ(PixelAt(world, 0, 0), 0x00060504u) << frame;
    }

    // At 8 bits a count of 0 means a whole table of 256 entries; a format without it is no file.
    const std::vector<Bytes> samples = {Bytes(4, 0)};
    const std::string noTable = dir.Write("notable.avi", AviFileBytes(AviFormat{8, 4, 1, {}}, samples, false, false));
    FileSpec spec(noTable.c_str());
    AVIFile reader(spec, 25.0f, false);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetError(), ioErr);
}

// A stream header whose rate or scale is 0 tells no time for any frame: such a file is refused at
// open like the other impossible headers, and a read answers -36.
TEST(AVIFileTest, StreamsWhoseRateOrScaleIsZeroAreRefused)
{
    const AviFormat one{24, 1, 1, {}};
    const Bytes made = AviFileBytes(one, {Bytes{1, 2, 3, 0}, Bytes{4, 5, 6, 0}}, false, false);
    const Bytes tag = {'s', 't', 'r', 'h'};
    const auto at = std::search(made.begin(), made.end(), tag.begin(), tag.end());
    ASSERT_NE(at, made.end());
    // In the stream header, after its chunk header: the scale at 20, the rate at 24.
    const size_t scaleAt = size_t(at - made.begin()) + 8 + 20, rateAt = scaleAt + 4;
    struct Case {
        uint32_t scale, rate;
    } cases[] = {{0, 25}, {1, 0}, {0, 0}, {1, 25}};
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " rate " << c.rate);
        Bytes bytes = made;
        for (int i = 0; i < 4; ++i) {
            bytes[scaleAt + size_t(i)] = uint8_t(c.scale >> (8 * i));
            bytes[rateAt + size_t(i)] = uint8_t(c.rate >> (8 * i));
        }
        const std::string path = dir.Write("norate.avi", bytes);
        FileSpec spec(path.c_str());
        AVIFile reader(spec, 25.0f, false);
        XGWorld world;
        reader.SetCurrentFrame(1);
        if (c.scale != 0 && c.rate != 0) {
            ASSERT_TRUE(reader.IsOpen());
            EXPECT_EQ(reader.GetFrameCount(), 2);
            ASSERT_EQ(reader.Read(&world), noErr);
            EXPECT_EQ(PixelAt(world, 0, 0), 0x00060504u);
            continue;
        }
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_EQ(reader.GetError(), ioErr);
        EXPECT_EQ(reader.GetFrameCount(), 0);
        EXPECT_EQ(reader.Read(&world), ioErr);
    }
}

// A stream may start later than its first sample (its header's start). The system's layer stops
// the process when asked for a sample before that start, and for any sample of a stream of
// fixed-size samples that starts later: frames are asked for from the start on, and a stream
// whose start the layer cannot read from is refused at open.
TEST(AVIFileTest, StreamsThatStartLaterAreReadFromTheirStartOrRefused)
{
    const AviFormat one{24, 1, 1, {}};
    const std::vector<Bytes> samples = {Bytes{1, 2, 3, 0}, Bytes{4, 5, 6, 0}, Bytes{7, 8, 9, 0}};
    const Bytes made = AviFileBytes(one, samples, false, false);
    const Bytes tag = {'s', 't', 'r', 'h'};
    const auto at = std::search(made.begin(), made.end(), tag.begin(), tag.end());
    ASSERT_NE(at, made.end());
    // In the stream header, after its chunk header: the start at 28, the sample size at 44.
    const size_t startAt = size_t(at - made.begin()) + 8 + 28, sizeAt = startAt + 16;
    struct Case {
        uint32_t start, sampleSize;
        bool opens;
    } cases[] = {{0, 0, true}, {0, 4, true}, {1, 0, true}, {2, 0, true},
                 {1, 4, false}, {2, 4, false}, {3, 0, false}};
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " sample size " << c.sampleSize);
        Bytes bytes = made;
        for (int i = 0; i < 4; ++i) {
            bytes[startAt + size_t(i)] = uint8_t(c.start >> (8 * i));
            bytes[sizeAt + size_t(i)] = uint8_t(c.sampleSize >> (8 * i));
        }
        const std::string path = dir.Write("late.avi", bytes);
        FileSpec spec(path.c_str());
        AVIFile reader(spec, 25.0f, false);
        XGWorld world;
        if (!c.opens) {
            EXPECT_FALSE(reader.IsOpen());
            EXPECT_EQ(reader.GetError(), ioErr);
            EXPECT_EQ(reader.Read(&world), ioErr);
            continue;
        }
        ASSERT_TRUE(reader.IsOpen());
        // Every frame, also those before the start and past the end, shows one of the samples;
        // a stream starting at 0 shows sample k at frame k.
        for (int32_t frame = 0; frame <= 4; ++frame) {
            SCOPED_TRACE(frame);
            reader.SetCurrentFrame(frame);
            ASSERT_EQ(reader.Read(&world), noErr);
            const uint32_t pixel = PixelAt(world, 0, 0);
            const uint32_t kPixels[] = {0x00030201u, 0x00060504u, 0x00090807u};
            if (c.start == 0)
                EXPECT_EQ(pixel, kPixels[std::min(frame, 2)]);
            else
                EXPECT_NE(std::find(std::begin(kPixels), std::end(kPixels), pixel), std::end(kPixels));
        }
    }

    // A mutated file that once stopped the process: start 0x80000 of 0x80002 samples of one byte,
    // its two chunks of 24 bytes.
    const char* kStopped =
        "5249464640010000415649204c495354c00000006864726c6176696838000000c09c0000000000000000000010080000"
        "020000000000000001000000180000000300000002000000000000000000000000000000000000004c49535474000000"
        "7374726c7374726838000000766964734449422000000000000000000000000001000000190000000000080002000800"
        "18000000ffffffff01000000020000000300020073747266280000002800000003000000feffffff0100180000000000"
        "18000000000000000000000000000000000000004c495354440000006d6f7669303064631800000000254a6f94b9de03"
        "284d7297bce1062b507d9abfe4092e5330306463180000000b30557a9fc4e90e33587da2c7ec11365b80a5caef14395e"
        "69647831200000003030646310000000040000001800000030306463100000002400000018000000";
    Bytes stopped;
    for (const char* h = kStopped; h[0] != 0 && h[1] != 0; h += 2)
        stopped.push_back(uint8_t(std::strtoul(std::string(h, 2).c_str(), nullptr, 16)));
    const std::string path = dir.Write("stopped.avi", stopped);
    FileSpec spec(path.c_str());
    AVIFile reader(spec, 25.0f, false);
    reader.SetCurrentFrame(2);
    XGWorld world;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Read(&world), ioErr);
}

// The files made by make_avi_files.sh at test time: 75 frames of 64 x 48 at 25 per second, and
// beside each NAME.avi the frames 0, 1, 37 and 74 as ffmpeg decodes them (NAME.bgra: blue, green,
// red, alpha, top row first).
TEST(AVIFileTest, FilesFromFfmpegMatchItsOwnDecoding)
{
    const int kWidth = 64, kHeight = 48;
    const int32_t kFrames[] = {0, 1, 37, 74};
    const size_t frameBytes = size_t(kWidth) * kHeight * 4;
    struct Case {
        const char* name;
        bool exact;       // uncompressed: every byte equal
        bool keepsAlpha;  // the fourth byte is stored (bgra) or 0 (bgr24)
    } cases[] = {{"bgr24", true, false}, {"bgra", true, true}, {"mjpeg", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = std::string(MEDIA_AVI_DIR) + "\\" + c.name;
        const Bytes reference = ReadFileBytes(base + ".bgra");
        ASSERT_EQ(reference.size(), frameBytes * 4) << "made by make_avi_files.sh, which needs ffmpeg";
        FileSpec spec((base + ".avi").c_str());
        AVIFile reader(spec, 25.0f, false);
        ASSERT_TRUE(reader.IsOpen());
        EXPECT_EQ(reader.GetFrameCount(), 75);
        for (size_t f = 0; f < 4; ++f) {
            SCOPED_TRACE(kFrames[f]);
            reader.SetCurrentFrame(kFrames[f]);
            XGWorld world;
            const OSErr read = reader.Read(&world);
            if (!c.exact && read == ioErr) {
                // No decompressor for the stream on this system: refused cleanly.
                EXPECT_EQ(world.pixels, nullptr);
                continue;
            }
            ASSERT_EQ(read, noErr);
            ASSERT_EQ(world.Width(), kWidth);
            ASSERT_EQ(world.Height(), kHeight);
            int worst = 0, mismatches = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const uint32_t got = PixelAt(world, x, y);
                    const uint8_t* want = &reference[f * frameBytes + (size_t(y) * kWidth + x) * 4];
                    for (int k = 0; k < 3; ++k)
                        worst = std::max(worst, std::abs(int((got >> (8 * k)) & 0xFF) - int(want[k])));
                    const uint32_t alpha = got >> 24;
                    if (c.exact && alpha != (c.keepsAlpha ? want[3] : 0u))
                        ++mismatches;
                }
            // Another system's JPEG decoder rounds its own way.
            EXPECT_LE(worst, c.exact ? 0 : 12);
            EXPECT_EQ(mismatches, 0) << "alpha";
        }
    }
}
