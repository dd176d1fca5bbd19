// The readers' name tests, the picture and movie fronts that choose by them, and the vector
// placeholder.
#include "media/AVIFile.h"
#include "media/BitmapFile.h"
#include "media/FileSpec.h"
#include "media/MovieFile.h"
#include "media/PictFile.h"
#include "media/PictureFile.h"
#include "media/QuickTimeBinding.h"
#include "media/QuickTimeFile.h"
#include "media/TargaFile.h"
#include "media/TargaSeq.h"
#include "media/TiffFile.h"
#include "media/VectorFile.h"
#include "tests/loader/ScratchFolder.h"
#include "tests/media/MediaTestFiles.h"
#include <gtest/gtest.h>

using namespace mediatest;

TEST(ReaderNames, TheLastExtensionMustBeginWithOneOfTheReadersTexts)
{
    SetQuickTimeLibraryPathForTests(ScratchFolder::WindowsPath(ZFX_QUICKTIME_STANDIN));
    ReleaseQuickTime();
    typedef bool (*Test)(const FileSpec&);
    // Names in yes must be accepted and names in no refused. Matching ignores case and looks at
    // the start of the last extension: a.tiffany passes as TIFF because .tiffany begins with .tif,
    // a.tga.bmp is a BMP and not a Targa, and plain tga has no extension at all.
    struct Reader {
        const char* name;
        Test test;
        std::vector<const char*> yes, no;
    } readers[] = {
        {"Targa", IsTargaName, {"SKY.TGA", "a.tga2", "a.targa", "stream:a.tga"}, {"a.jpg", "tga", "a.tga.bmp", ""}},
        {"BMP", BitmapFile::IsBitmapName, {"x.BMP", "x.dib", "x.Bitmap", "x.bmpx", "a.tga.bmp"}, {"x.bm", "bmp"}},
        {"TIFF", TiffFile::IsTiffName, {"scan.tif", "scan.TIFF", "scan.tiff2", "a.tiffany"}, {"scan.ti", "tif.bmp"}},
        {"AVI", AVIFile::IsAviName, {"take.avi", "take.AVI", "take.avi2"}, {"take.mov", "avi.mov"}},
        {"QuickTime",
         QuickTimeFile::IsQuickTimeName,
         {"clip.MOV", "clip.qt", "clip.movie", "clip.m1qv", "clip.mov2", "clip.qtx"},
         {"clip.avi", "mov.avi", "clip"}},
        {"PICT", PictFile::IsPictName, {"photo.pict", "photo.PCT", "photo.pic", "photo.picture", "photo.pics"},
         {"photo.pcx", "photo.tif", "pict.bmp"}},
        {"vector", IsVectorName, {"a.eps", "a.AI", "a.aix"}, {"a.ps", "ai"}},
    };
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        for (const char* name : r.yes)
            EXPECT_TRUE(r.test(*name ? FileSpec(name) : FileSpec())) << name;
        for (const char* name : r.no)
            EXPECT_FALSE(r.test(*name ? FileSpec(name) : FileSpec())) << name;
    }
    ReleaseQuickTime();
    SetQuickTimeLibraryPathForTests(std::string());
}

TEST(Fronts, PickTheirReaderByName)
{
    ScratchDir dir;
    // A single zero byte is no valid Targa, yet the fronts still create their readers: the name
    // alone decides. The same name gives a single-picture reader in one front and a sequence
    // reader in the other.
    FileSpec sky(dir.Write("SKY.TGA", Bytes{0}).c_str());
    {
        PictureFile still(sky);
        EXPECT_NE(dynamic_cast<TargaFile*>(still.GetReader()), nullptr);
        MovieFile movie(sky, 25.0f, false);
        EXPECT_NE(dynamic_cast<TargaSeq*>(movie.GetReader()), nullptr);
    }
    // PathOf only builds the path and nothing is written there, so a reader is chosen even for a
    // file that is absent.
    FileSpec bmpName(dir.PathOf("a.tga.bmp").c_str());
    PictureFile bmp(bmpName);
    EXPECT_NE(dynamic_cast<BitmapFile*>(bmp.GetReader()), nullptr);
    FileSpec aviName(dir.PathOf("a.avi").c_str());
    MovieFile avi(aviName, 25.0f, false);
    EXPECT_NE(dynamic_cast<AVIFile*>(avi.GetReader()), nullptr);

    for (const char* name : {"a.jpg", "noextension", ""}) {
        SCOPED_TRACE(name);
        // The first two names are real files, so their ioErr comes from having no reader and not
        // from a missing file. The empty name becomes an empty spec.
        FileSpec spec = *name ? FileSpec(dir.Write(name, Bytes{1}).c_str()) : FileSpec();
        PictureFile still(spec);
        XGWorld world;
        EXPECT_EQ(still.GetReader(), nullptr);
        EXPECT_FALSE(still.IsOpen());
        EXPECT_EQ(still.GetError(), ioErr);
        EXPECT_EQ(still.Read(&world), ioErr);
        EXPECT_FALSE(world.HasPixels());
        MovieFile movie(spec, 29.97f, true);
        EXPECT_EQ(movie.GetReader(), nullptr);
        EXPECT_EQ(movie.GetFrameCount(), 0);
        EXPECT_EQ(movie.Read(&world), ioErr);
        // With no reader there are 0 frames, but the front still keeps the frame, rate and option
        // it was given, without limiting the frame to the count.
        movie.SetCurrentFrame(17);
        EXPECT_EQ(movie.GetCurrentFrame(), 17);
        EXPECT_EQ(movie.GetFrameRate(), 29.97f);
        EXPECT_TRUE(movie.GetOptionFlag());
    }
    // Lets go of the client library in case a name test above loaded it.
    ReleaseQuickTime();
}

TEST(VectorFileTest, AnyReadableFileGivesTheTransparentPlaceholder)
{
    ScratchDir dir;
    FileSpec text(dir.Write("logo.ai", Bytes{'%', '!', 'P', 'S'}).c_str());
    VectorFile reader(text);
    ASSERT_TRUE(reader.IsOpen());
    // A 3 x 3 world of 4-byte pixels has 36 bytes, all filled with 0xAB. Read must both resize it
    // to 640 x 480 and clear it.
    const Rect small = {0, 0, 3, 3};
    XGWorld world(&small);
    std::memset(world.pixels, 0xAB, 36);
    ASSERT_EQ(reader.Read(&world), noErr);
    ASSERT_EQ(world.Width(), 640);
    ASSERT_EQ(world.Height(), 480);
    // Sampling every 7th row and 5th column keeps the check quick. It stops at row 476 and column
    // 635, so the far corner is checked separately below.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5)
            ASSERT_EQ(PixelAt(world, x, y), 0u);
    uint8_t* block = world.pixels;
    // Dirties the first 640 * 4 = 2560 bytes. A world that already has the right size must keep
    // its pixel block, so pointers to it stay valid across reads.
    std::memset(block, 0xCD, 640 * 4);
    ASSERT_EQ(reader.Read(&world), noErr);
    EXPECT_EQ(world.pixels, block);
    EXPECT_EQ(PixelAt(world, 639, 479), 0u);
    EXPECT_EQ(reader.Read(nullptr), paramErr);

    FileSpec empty(dir.Write("empty.eps", Bytes()).c_str());
    VectorFile emptyReader(empty);
    // A file with no bytes answers memFullErr here, so that code does not prove that memory ran
    // out.
    EXPECT_EQ(emptyReader.Read(&world), memFullErr);
    FileSpec missing(dir.PathOf("none.eps").c_str());
    VectorFile missingReader(missing);
    // A fresh world is needed because the one above already has pixels and could not show that a
    // failed read allocates none.
    XGWorld untouched;
    EXPECT_FALSE(missingReader.IsOpen());
    EXPECT_EQ(missingReader.GetError(), -43);
    EXPECT_EQ(missingReader.Read(&untouched), -43);
    EXPECT_FALSE(untouched.HasPixels());
}
