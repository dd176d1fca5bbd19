// Targa files and numbered Targa sequences, hand-built; expected pixels worked out from the
// format's rules (24-bit B, G, R as stored; 5-bit channels c x 8, plus 3 when odd; alpha 255).
#include "media/DefaultFolders.h"
#include "media/FileSpec.h"
#include "media/TargaFile.h"
#include "media/TargaSeq.h"
#include "tests/media/MediaTestFiles.h"
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

// The 2 x 2 picture: top-left, top-right, bottom-left, bottom-right, as B, G, R.
const uint8_t kTL[3] = {0x10, 0x20, 0x30}, kTR[3] = {0x40, 0x50, 0x60}, kBL[3] = {0x70, 0x80, 0x90},
              kBR[3] = {0xA0, 0xB0, 0xC0};

LE& Put(LE& t, const uint8_t (&p)[3])
{
    return t.U8(p[0]).U8(p[1]).U8(p[2]);
}

uint32_t Opaque(const uint8_t (&p)[3])
{
    return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

OSErr ReadBytes(const Bytes& bytes, XGWorld& world)
{
    return ReadTargaBytes(bytes.data(), int32_t(bytes.size()), &world);
}

}  // namespace

TEST(TargaFileTest, EveryRowOrderGivesTheSameUprightPicture)
{
    LE bottomUp = TargaHeaderBytes(2, 2, 2, 24, 0x00);
    Put(Put(Put(Put(bottomUp, kBL), kBR), kTL), kTR);
    LE topDown = TargaHeaderBytes(2, 2, 2, 24, 0x20);
    Put(Put(Put(Put(topDown, kTL), kTR), kBL), kBR);
    LE rightToLeft = TargaHeaderBytes(2, 2, 2, 24, 0x10);
    Put(Put(Put(Put(rightToLeft, kBR), kBL), kTR), kTL);
    LE runLength = TargaHeaderBytes(10, 2, 2, 24, 0x20);
    Put(runLength.U8(0x01), kTL);
    Put(runLength, kTR);
    Put(Put(runLength.U8(0x01), kBL), kBR);
    const std::vector<uint32_t> expected = {Opaque(kTL), Opaque(kTR), Opaque(kBL), Opaque(kBR)};
    for (const LE* file : {&bottomUp, &topDown, &rightToLeft, &runLength}) {
        XGWorld world;
        ASSERT_EQ(ReadBytes(file->bytes, world), noErr);
        EXPECT_EQ(world.bounds.bottom, 2);
        EXPECT_EQ(world.bounds.right, 2);
        EXPECT_EQ(TopDownPixels(world), expected);
    }
}

TEST(TargaFileTest, PixelDepthsConvertByTheirRules)
{
    // 16 and 15 bits alike: blue channel 31, 30, 1, 0; green 31 in the last; bit 15 set in two.
    for (int depth : {15, 16}) {
        SCOPED_TRACE(depth);
        LE t = TargaHeaderBytes(2, 5, 1, depth);
        t.U16(31).U16(0x8000 | 30).U16(1).U16(0).U16(0x8000 | (31 << 5));
        XGWorld world;
        ASSERT_EQ(ReadBytes(t.bytes, world), noErr);
        EXPECT_EQ(TopDownPixels(world),
                  (std::vector<uint32_t>{0xFF0000FBu, 0xFF0000F0u, 0xFF00000Bu, 0xFF000000u, 0xFF00FB00u}));
    }
    // 8 bits is grey whatever the image type; 32 bits keeps the file's alpha.
    for (int type : {2, 3, 10}) {
        SCOPED_TRACE(type);
        LE t = TargaHeaderBytes(type, 2, 1, 8);
        if (type == 10)
            t.U8(0x01);
        t.U8(0x7F).U8(0x01);
        XGWorld world;
        ASSERT_EQ(ReadBytes(t.bytes, world), noErr);
        EXPECT_EQ(TopDownPixels(world), (std::vector<uint32_t>{0xFF7F7F7Fu, 0xFF010101u}));
    }
    LE alpha = TargaHeaderBytes(2, 1, 1, 32);
    alpha.U8(1).U8(2).U8(3).U8(0x40);
    XGWorld world;
    ASSERT_EQ(ReadBytes(alpha.bytes, world), noErr);
    EXPECT_EQ(PixelAt(world, 0, 0), 0x40030201u);
}

TEST(TargaFileTest, RunLengthPacketsRepeatAndStopAtTheRowsEnd)
{
    // 0xFF: one pixel 128 times; 0x00: one raw pixel.
    LE run = TargaHeaderBytes(10, 129, 1, 24);
    run.U8(0xFF).U8(1).U8(2).U8(3).U8(0x00).U8(9).U8(8).U8(7);
    XGWorld world;
    ASSERT_EQ(ReadBytes(run.bytes, world), noErr);
    for (int x = 0; x < 128; ++x)
        ASSERT_EQ(PixelAt(world, x, 0), 0xFF030201u) << x;
    EXPECT_EQ(PixelAt(world, 128, 0), 0xFF070809u);

    // Width 6: two raw pixels, then a run of 10 that fills the last 4; the next (top) row starts
    // with the next packet.
    LE cross = TargaHeaderBytes(10, 6, 2, 24);
    cross.U8(0x01).U8(1).U8(1).U8(1).U8(2).U8(2).U8(2).U8(0x89).U8(3).U8(3).U8(3).U8(0x85).U8(4).U8(4).U8(4);
    ASSERT_EQ(ReadBytes(cross.bytes, world), noErr);
    EXPECT_EQ(TopDownPixels(world), (std::vector<uint32_t>{0xFF040404u, 0xFF040404u, 0xFF040404u, 0xFF040404u,
                                                           0xFF040404u, 0xFF040404u, 0xFF010101u, 0xFF020202u,
                                                           0xFF030303u, 0xFF030303u, 0xFF030303u, 0xFF030303u}));
}

TEST(TargaFileTest, TheImageIdAndColourMapAreSkipped)
{
    LE t = TargaHeaderBytes(2, 1, 1, 24, 0, 255, 1, 256, 24);
    t.Raw(Bytes(255 + 768, 0xEE));
    ASSERT_EQ(t.bytes.size(), 1041u);
    t.U8(0x11).U8(0x22).U8(0x33);
    XGWorld world;
    ASSERT_EQ(ReadBytes(t.bytes, world), noErr);
    EXPECT_EQ(PixelAt(world, 0, 0), 0xFF332211u);
}

TEST(TargaFileTest, BadFilesAnswerTheirCodes)
{
    LE good = TargaHeaderBytes(2, 2, 6, 24);
    good.Raw(Bytes(2 * 6 * 3, 0x55));
    Bytes midRow5 = good.bytes;
    midRow5.resize(18 + 4 * 6 + 2);  // rows 0..3 whole, row 4 (the fifth) cut
    LE longest = TargaHeaderBytes(2, 32000, 1, 8);
    longest.Raw(Bytes(32000, 1));
    struct Case {
        const char* what;
        Bytes bytes;
        OSErr error;
    } cases[] = {
        {"17 bytes", Bytes(good.bytes.begin(), good.bytes.begin() + 17), eofErr},
        {"data ends in the fifth row", midRow5, eofErr},
        {"colour-mapped", TargaHeaderBytes(1, 2, 2, 8).bytes, ioErr},
        {"run-length colour-mapped", TargaHeaderBytes(9, 2, 2, 8).bytes, ioErr},
        {"run-length grey", TargaHeaderBytes(11, 2, 2, 8).bytes, ioErr},
        {"width 0", TargaHeaderBytes(2, 0, 2, 24).bytes, ioErr},
        {"width 32001", TargaHeaderBytes(2, 32001, 1, 24).bytes, ioErr},
        {"height 32001", TargaHeaderBytes(2, 1, 32001, 24).bytes, ioErr},
        {"depth 12", TargaHeaderBytes(2, 2, 2, 12).bytes, ioErr},
        {"pixel data past the end", TargaHeaderBytes(2, 1, 1, 24, 0, 200).bytes, eofErr},
        // Accepted by the header; an engine world cannot be that wide.
        {"width 32000", longest.bytes, memFullErr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        XGWorld world;
        EXPECT_EQ(ReadBytes(c.bytes, world), c.error);
    }
    EXPECT_EQ(ReadTargaBytes(good.bytes.data(), int32_t(good.bytes.size()), nullptr), paramErr);
    EXPECT_EQ(ReadTargaHandle(nullptr, nullptr), paramErr);

    ScratchDir dir;
    FileSpec empty(dir.Write("empty.tga", Bytes()).c_str());
    TargaFile reader(empty);
    XGWorld world;
    EXPECT_TRUE(reader.IsOpen());
    EXPECT_EQ(reader.Read(&world), ioErr);
    EXPECT_EQ(reader.GetError(), ioErr);

    // A reader reads its file again on every read.
    LE one = TargaHeaderBytes(2, 1, 1, 24);
    one.U8(1).U8(2).U8(3);
    FileSpec small(dir.Write("one.tga", one.bytes).c_str());
    TargaFile again(small);
    EXPECT_EQ(again.Read(&world), noErr);
    EXPECT_EQ(again.Read(&world), noErr);
    EXPECT_EQ(PixelAt(world, 0, 0), 0xFF030201u);
}

namespace {

// A 1 x 1 Targa whose blue byte is n & 255 and green n >> 8.
Bytes NumberedFrame(int n)
{
    LE t = TargaHeaderBytes(2, 1, 1, 24);
    t.U8(n & 255).U8(n >> 8).U8(0);
    return t.bytes;
}

void WriteFrames(const ScratchDir& dir, const char* format, int first, int last)
{
    for (int n = first; n <= last; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, format, n);
        dir.Write(name, NumberedFrame(n));
    }
}

std::string FrameName(TargaSeq& seq, int32_t i)
{
    Str255 name;
    seq.BuildFrameName(i, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

}  // namespace

TEST(TargaSeqTest, FramesFollowTheChosenNumberWithoutAGap)
{
    ScratchDir dir;
    WriteFrames(dir, "clip%04d.tga", 1, 120);
    FileSpec chosen(dir.PathOf("clip0050.tga").c_str());
    TargaSeq seq(chosen, 25.0f, true);
    ASSERT_TRUE(seq.IsOpen());
    EXPECT_EQ(seq.GetFrameCount(), 71);
    EXPECT_EQ(FrameName(seq, 0), dir.PathOf("clip0050.tga"));
    // With the field flag frame numbers count fields: 7 draws frame 3, clip0053.
    seq.SetCurrentFrame(7);
    XGWorld world;
    ASSERT_EQ(seq.Read(&world), noErr);
    EXPECT_EQ(PixelAt(world, 0, 0), 0xFF000035u);
    seq.SetCurrentFrame(500);
    EXPECT_EQ(seq.GetFrameIndex(), 70);
    EXPECT_EQ(seq.GetFrameRate(), 25.0f);

    // A frame that vanished after the count: its reader cannot open it.
    DeleteFileA(dir.PathOf("clip0120.tga").c_str());
    EXPECT_EQ(seq.Read(&world), -43);
}

TEST(TargaSeqTest, NamesTheirFramesAsTheChosenNameDoes)
{
    ScratchDir dir;
    WriteFrames(dir, "gap%04d.tga", 1, 50);
    dir.Write("gap0052.tga", NumberedFrame(52));
    WriteFrames(dir, "wide%d.tga", 98, 100);
    WriteFrames(dir, "CLIP%04d.TGA", 1, 2);
    dir.Write("plain.tga", NumberedFrame(0));
    struct Case {
        const char* chosen;
        int32_t frames;
        int32_t frame;
        const char* name;
    } cases[] = {
        {"gap0001.tga", 50, 49, "gap0050.tga"},
        {"wide98.tga", 3, 2, "wide100.tga"},
        {"CLIP0001.TGA", 2, 1, "CLIP0002.TGA"},
        {"plain.tga", 0, 0, "plain0.tga"},  // no digits: frame 0 is plain0.tga, which is missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        FileSpec chosen(dir.PathOf(c.chosen).c_str());
        TargaSeq seq(chosen, 30.0f, false);
        EXPECT_EQ(seq.GetFrameCount(), c.frames);
        EXPECT_EQ(seq.IsOpen(), c.frames != 0);
        EXPECT_EQ(seq.GetError(), c.frames != 0 ? noErr : ioErr);
        EXPECT_EQ(FrameName(seq, c.frame), dir.PathOf(c.name));
    }
    // Numbers past 32 bits or wider than 16 digits make no sequence.
    for (const char* name : {"big2147483648.tga", "zero00000000000000001.tga"}) {
        dir.Write(name, NumberedFrame(1));
        FileSpec chosen(dir.PathOf(name).c_str());
        TargaSeq seq(chosen, 30.0f, false);
        EXPECT_EQ(seq.GetFrameCount(), 0) << name;
    }
    FileSpec last(dir.Write("last2147483647.tga", NumberedFrame(1)).c_str());
    TargaSeq seq(last, 30.0f, false);
    EXPECT_EQ(seq.GetFrameCount(), 1);
    EXPECT_EQ(FrameName(seq, 1), "");
}

TEST(TargaSeqTest, FramesGoneFromTheirFolderAreFoundInTheMediaFolderAsAStillIs)
{
    ScratchDir dir;
    CreateDirectoryA(dir.PathOf("library").c_str(), nullptr);
    WriteFrames(dir, "library\\ball%04d.tga", 1, 3);
    dir.Write("library\\still.tga", NumberedFrame(9));
    FolderValue media(kDefaultMediaPathKey, dir.PathOf("library") + "\\");
    // The still is found there by its reader...
    FileSpec still(dir.PathOf("gone\\still.tga").c_str());
    XGWorld world;
    EXPECT_EQ(TargaFile(still).Read(&world), noErr);
    // (The stored folder ends in '\\' and the name is joined with another.)
    EXPECT_EQ(std::string(still.GetPath()), dir.PathOf("library\\\\still.tga"));
    // ...and the sequence beside it too.
    FileSpec chosen(dir.PathOf("gone\\ball0001.tga").c_str());
    TargaSeq seq(chosen, 25.0f, false);
    ASSERT_TRUE(seq.IsOpen());
    EXPECT_EQ(seq.GetFrameCount(), 3);
    EXPECT_EQ(std::string(chosen.GetPath()), dir.PathOf("library\\ball0001.tga"));
    seq.SetCurrentFrame(2);
    ASSERT_EQ(seq.Read(&world), noErr);
    EXPECT_EQ(PixelAt(world, 0, 0), 0xFF000003u);

    // Frames that are nowhere: no sequence, and the file reference keeps its path.
    FileSpec lost(dir.PathOf("gone\\other0001.tga").c_str());
    TargaSeq none(lost, 25.0f, false);
    EXPECT_FALSE(none.IsOpen());
    EXPECT_EQ(std::string(lost.GetPath()), dir.PathOf("gone\\other0001.tga"));
    EXPECT_EQ(FrameName(none, 0), dir.PathOf("gone\\other0001.tga"));
}
