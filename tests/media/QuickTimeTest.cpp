// Movies and PICT pictures through the QuickTime binding: without the library, and with the
// stand-in client library, whose movie and picture files and paint rules ToyQuickTimeFiles.h gives.
#include "media/FileSpec.h"
#include "media/MovieFile.h"
#include "media/PictFile.h"
#include "media/PictureFile.h"
#include "media/QuickTimeBinding.h"
#include "media/QuickTimeFile.h"
#include "media/ReaderLayer.h"
#include "media/TiffFile.h"
#include "base/ReaderLayerSeam.h"
#include "tests/support/TestHost.h"
#include "tests/loader/ScratchFolder.h"
#include "tests/media/MediaFixtures.h"
#include "tests/media/MediaTestFiles.h"
#include "testhosts/quicktime/ToyQuickTimeFiles.h"
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

const std::string kStandIn = ScratchFolder::WindowsPath(ZFX_QUICKTIME_STANDIN);

// Each test starts and ends with the layer unloaded, as around a host call.
class QuickTimeTest : public testing::Test {
protected:
    void SetUp() override { ReleaseQuickTime(); }
    void TearDown() override
    {
        // The path outlives a release, so it is set back too: the system folder test sets none of
        // its own.
        ReleaseQuickTime();
        SetQuickTimeLibraryPathForTests(std::string());
    }

    // The stand-in's call log since the last clear.
    static std::string Log()
    {
        // Looked up by hand rather than through Call, so that a library that is not loaded gives
        // an empty log instead of a call through null.
        auto get = reinterpret_cast<int32_t(QT_CALL*)(char*, int32_t)>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("qtmlClient.dll"), "QTStandIn_GetLog")));
        if (get == nullptr)
            return std::string();
        // The first call, with no buffer, gives the length; one more byte holds the terminator,
        // which the resize cuts off again. "InitializeQTML(0)\n" is 18 characters, read into 19
        // bytes.
        std::string text(size_t(get(nullptr, 0)) + 1, '\0');
        get(&text[0], int32_t(text.size()));
        text.resize(text.size() - 1);
        return text;
    }
    static void ClearLog() { Call<void(QT_CALL*)()>("QTStandIn_ClearLog")(); }
    // Makes the named entry answer this code. Tests pass a null name and 0 to end the failure
    // before they expect a success.
    static void FailCall(const char* name, OSErr code)
    {
        Call<void(QT_CALL*)(const char*, OSErr)>("QTStandIn_FailCall")(name, code);
    }
    static int32_t LiveObjects() { return Call<int32_t(QT_CALL*)()>("QTStandIn_LiveObjects")(); }

    // Does not check the lookup: the library must be loaded, or the result is a null function
    // pointer.
    template <class F>
    static F Call(const char* name)
    {
        return reinterpret_cast<F>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("qtmlClient.dll"), name)));
    }

    // The paint rules, worked independently of the stand-in.
    static uint32_t MoviePixel(uint32_t x, uint32_t y, uint32_t t)
    {
        // Each channel wraps at 256. At x 1, y 2, time 240: red 1 + 2 + 15 = 18, green 10 + 60 =
        // 70, blue 3 + 240 = 243, so 0xFF1246F3.
        return 0xFF000000u | ((x + y + t / 16) % 256) << 16 | ((5 * y + t / 4) % 256) << 8 | (3 * x + t) % 256;
    }
    static uint32_t PicturePixel(uint32_t x, uint32_t y, uint32_t seed)
    {
        // x and y count from the picture's own corner, not from its bounds. With seed 0x0305, x 1
        // and y 2 give red 3, green 2 + 3 = 5 and blue (1 + 773) % 256 = 6, so 0xFF030506.
        return 0xFF000000u | ((x ^ y) % 256) << 16 | ((y + seed / 256) % 256) << 8 | (x + seed) % 256;
    }

    // A fixture member goes after TearDown, so the library is released before the folder is
    // deleted.
    ScratchDir dir;
};

}  // namespace

TEST_F(QuickTimeTest, WithoutTheLibraryPictNamesAndMoviesFindNoReader)
{
    // Names a file that is not there, so the load fails even on a machine that has QuickTime.
    SetQuickTimeLibraryPathForTests(dir.PathOf("qtmlClient.dll"));
    FileSpec pict(dir.Write("a.pict", ToyPicture({0, 0, 1, 1}, 0, 0)).c_str());
    {
        // The first request of the call fails: the name is not taken for a PICT name.
        PictureFile first(pict);
        EXPECT_EQ(first.GetReader(), nullptr);
        EXPECT_FALSE(first.IsOpen());
        EXPECT_EQ(first.GetError(), ioErr);
    }
    {
        // Later in the same call it is, and the reader reports the missing layer.
        PictureFile next(pict);
        EXPECT_NE(dynamic_cast<PictFile*>(next.GetReader()), nullptr);
        EXPECT_FALSE(next.IsOpen());
        EXPECT_EQ(next.GetError(), unimpErr);
        XGWorld world;
        EXPECT_EQ(next.Read(&world), unimpErr);
    }
    FileSpec mov(dir.Write("a.mov", ToyMovie(600, 600, {0, 0, 2, 2}, {kVideoMediaType})).c_str());
    MovieFile movie(mov, 25.0f, false);
    EXPECT_EQ(movie.GetReader(), nullptr);
    EXPECT_EQ(movie.GetError(), ioErr);
    EXPECT_EQ(movie.GetFrameCount(), 0);

    // Every guarded call falls back without calling.
    EXPECT_EQ(EnterMovies(), unimpErr);
    EXPECT_EQ(GetMoviesError(), unimpErr);
    // Scale and duration fall back to 1, so dividing by either stays defined.
    EXPECT_EQ(GetMovieTimeScale(nullptr), 1);
    EXPECT_EQ(GetMovieDuration(nullptr), 1);
    EXPECT_EQ(GetMovieTrackCount(nullptr), 0);
    EXPECT_EQ(GetMovieIndTrack(nullptr, 1), nullptr);
    EXPECT_EQ(CloseComponent(nullptr), unimpErr);
    // Falls back to 0, the value of noErr, unlike the unimpErr of its neighbours: this answer
    // alone does not show that anything was drawn.
    EXPECT_EQ(GraphicsImportDraw(nullptr), 0);
    XGWorld world;
    EXPECT_EQ(NewGWorldFromWorld(&world), nullptr);
    MoviesTask(nullptr, 0);
    // The count follows requests, not successful loads: nothing could be loaded here.
    EXPECT_GE(QuickTimeLoadCount(), 2);
}

TEST_F(QuickTimeTest, TheLibraryComesFromTheSystemFolderOnly)
{
    char system[MAX_PATH];
    const UINT n = GetSystemDirectoryA(system, MAX_PATH);
    EXPECT_EQ(QuickTimeLibraryPath(), std::string(system, n) + "\\qtmlClient.dll");
    // A copy in the current folder is never taken.
    ASSERT_TRUE(CopyFileA(kStandIn.c_str(), dir.PathOf("qtmlClient.dll").c_str(), FALSE));
    char before[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    SetCurrentDirectoryA(dir.Path().c_str());
    // Expects a machine with no qtmlClient.dll in its system folder; with one there, the load
    // could succeed.
    EXPECT_EQ(EnsureQuickTimeLoaded(), unimpErr);
    EXPECT_EQ(GetModuleHandleA("qtmlClient.dll"), nullptr);
    // Windows does not remove a folder that is a process's current one, so this must come before
    // the scratch folder goes. The checks above are EXPECTs, which let the test run on to here.
    SetCurrentDirectoryA(before);
}

TEST_F(QuickTimeTest, AMovieFrameIsDrawnAtItsTimeWithOnlyPictureTracksEnabled)
{
    SetQuickTimeLibraryPathForTests(kStandIn);
    // A box away from the origin: the world gets its size, from (0, 0).
    FileSpec spec(dir.Write("clip.mov", ToyMovie(600, 6000, {10, 20, 58, 84}, {kVideoMediaType, kSoundMediaType})).c_str());
    // At 600 units a second and 25 frames a second a frame lasts 24 units, so frame 10 is at 240.
    // With the field flag the number counts fields: 10 is frame 5, at 120. Far past the end, the
    // time stops at 5999, one unit short of the duration, not at the last frame's start, 249 x 24
    // = 5976.
    struct Case {
        bool fields;
        int32_t frame;
        TimeValue time;
    } cases[] = {{false, 10, 240}, {true, 10, 120}, {false, 100000, 5999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        MovieFile movie(spec, 25.0f, c.fields);
        auto* reader = dynamic_cast<QuickTimeFile*>(movie.GetReader());
        ASSERT_NE(reader, nullptr);
        ASSERT_TRUE(movie.IsOpen());
        // 6000 / 600 is 10 seconds, at 25 a second 250 frames; the field flag does not double it.
        EXPECT_EQ(movie.GetFrameCount(), 250);
        movie.SetCurrentFrame(c.frame);
        // Cleared after opening and choosing the frame, so what the log shows comes from the read.
        ClearLog();
        XGWorld world;
        ASSERT_EQ(movie.Read(&world), noErr);
        const std::string log = Log();
        EXPECT_NE(log.find("SetMovieTimeValue(" + std::to_string(c.time) + ")"), std::string::npos) << log;
        EXPECT_NE(log.find("SetTrackEnabled(vide,1)"), std::string::npos) << log;
        EXPECT_NE(log.find("SetTrackEnabled(soun,0)"), std::string::npos) << log;
        // The box {10, 20, 58, 84} is top, left, bottom, right: 48 rows by 64 columns, moved to
        // the origin.
        EXPECT_NE(log.find("SetMovieBox(0,0,48,64)"), std::string::npos) << log;
        EXPECT_NE(log.find("DisposeGWorld"), std::string::npos) << log;
        EXPECT_FALSE(world.bottomUp);
        EXPECT_EQ(world.bounds.top, 0);
        EXPECT_EQ(world.bounds.left, 0);
        ASSERT_EQ(world.Width(), 64);
        ASSERT_EQ(world.Height(), 48);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(PixelAt(world, x, y), MoviePixel(uint32_t(x), uint32_t(y), uint32_t(c.time)))
                    << x << "," << y;
    }
    EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(QuickTimeTest, MovieFailuresAreNeverAnsweredAsSuccess)
{
    SetQuickTimeLibraryPathForTests(kStandIn);
    FileSpec notMovie(dir.Write("text.mov", Bytes{'t', 'e', 'x', 't'}).c_str());
    {
        MovieFile movie(notMovie, 25.0f, false);
        ASSERT_NE(dynamic_cast<QuickTimeFile*>(movie.GetReader()), nullptr);  // kept: its name is QuickTime's
        EXPECT_FALSE(movie.IsOpen());
        EXPECT_EQ(movie.GetError(), toyqt::kNotAMovieErr);
        XGWorld world;
        // The read repeats the code kept from the failed opening.
        EXPECT_EQ(movie.Read(&world), toyqt::kNotAMovieErr);
    }
    {
        FileSpec missing(dir.PathOf("gone.mov").c_str());
        QuickTimeFile reader(missing, 25.0f, false);
        // Acceptance does not depend on the file being there; the read is what reports it.
        EXPECT_TRUE(reader.IsAccepted());
        XGWorld world;
        EXPECT_NE(reader.Read(&world), noErr);
    }
    FileSpec good(dir.Write("good.mov", ToyMovie(600, 600, {0, 0, 2, 2}, {kVideoMediaType})).c_str());
    {
        QuickTimeFile reader(good, 25.0f, false);
        EXPECT_EQ(reader.Read(nullptr), paramErr);
        // Set once the reader is open, so the failure strikes during the read.
        FailCall("SetMovieTimeValue", -2014);
        XGWorld world;
        EXPECT_EQ(reader.Read(&world), -2014);
        FailCall(nullptr, 0);
        FailCall("NewGWorldFromPtr", -108);  // no GWorld comes back
        // The code -108 is not passed on: a missing GWorld is answered with ioErr, whereas the
        // failed time call above gave its own code.
        EXPECT_EQ(reader.Read(&world), ioErr);
        FailCall(nullptr, 0);
        // The same reader succeeds now, so a failed read must leave it usable.
        EXPECT_EQ(reader.Read(&world), noErr);
    }
    {
        // The movie toolbox refuses: the front moves on, and a .mov finds no other reader.
        FailCall("EnterMovies", -2093);
        MovieFile movie(good, 25.0f, false);
        EXPECT_EQ(movie.GetReader(), nullptr);
        FailCall(nullptr, 0);
    }
    // Covers the failed reads too: their early exits must dispose of whatever they had made.
    EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(QuickTimeTest, APictureKeepsItsBoundsAwayFromTheOrigin)
{
    SetQuickTimeLibraryPathForTests(kStandIn);
    struct Case {
        const char* name;
        uint32_t flags;
        OSErr error;
    } cases[] = {{"plain.pict", 0, noErr}, {"success-code.pct", toyqt::kAnswerSuccessCode, noErr},
                 {"broken.pic", toyqt::kDrawFails, ioErr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSpec spec(dir.Write(c.name, ToyPicture({10, 20, 110, 220}, c.flags, 0x0305)).c_str());
        PictureFile picture(spec);
        ASSERT_NE(dynamic_cast<PictFile*>(picture.GetReader()), nullptr);
        ASSERT_TRUE(picture.IsOpen());
        XGWorld world;
        ASSERT_EQ(picture.Read(&world), c.error);
        if (c.error != noErr)
            continue;
        // Unlike a movie's, the world keeps the picture's bounds: 110 - 10 = 100 rows and 220 - 20
        // = 200 columns.
        EXPECT_EQ(world.bounds.top, 10);
        EXPECT_EQ(world.bounds.left, 20);
        EXPECT_EQ(world.bounds.bottom, 110);
        EXPECT_EQ(world.bounds.right, 220);
        EXPECT_FALSE(world.bottomUp);
        uint8_t* block = world.pixels;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(PixelAt(world, x, y), PicturePixel(uint32_t(x), uint32_t(y), 0x0305)) << x << "," << y;
        // A second read draws into the same block.
        ASSERT_EQ(picture.Read(&world), noErr);
        EXPECT_EQ(world.pixels, block);
    }
    FileSpec notPicture(dir.Write("text.pict", Bytes{'n', 'o'}).c_str());
    PictureFile picture(notPicture);
    EXPECT_FALSE(picture.IsOpen());
    // QuickTime's last error: that of the second try, in the default media folder.
    EXPECT_EQ(picture.GetError(), -43);
    // The refused picture is still in scope, so its failed opening must itself have let go of its
    // objects.
    EXPECT_EQ(LiveObjects(), 0);
}

TEST_F(QuickTimeTest, EachHostCallLoadsTheLibraryAgainAndTheUnusedNamesMayBeMissing)
{
    EXPECT_EQ(QuickTimeLoadCount(), 0);
    ReleaseQuickTime();  // nothing to release
    SetQuickTimeLibraryPathForTests(kStandIn);
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(EnsureQuickTimeLoaded(), noErr);
        EXPECT_EQ(EnsureQuickTimeLoaded(), noErr);
        // Two requests count as 2 but initialize the library once, as the single log line shows.
        EXPECT_EQ(QuickTimeLoadCount(), 2);
        EXPECT_EQ(Log(), "InitializeQTML(0)\n");
        EXPECT_TRUE(IsQuickTimeEntryBound("EnterMovies"));
        EXPECT_FALSE(IsQuickTimeEntryBound("GetMoviePict"));
        // One release undoes both requests; the second pass then finds a fresh log, as from a
        // newly loaded module.
        ReleaseQuickTime();
        EXPECT_EQ(QuickTimeLoadCount(), 0);
        EXPECT_EQ(GetModuleHandleA("qtmlClient.dll"), nullptr);
    }
}

TEST_F(QuickTimeTest, AHostCallInstallsTheTiffHandlersAndReleasesTheLayerWhenItEnds)
{
    // Must come before the host is made, since making it is what installs the handlers.
    InstallReaderLayer();
    SetQuickTimeLibraryPathForTests(kStandIn);
    // Compared as a difference, so the test does not depend on handlers installed earlier.
    const int32_t handlers = TiffHandlerInstallCount();
    {
        TestHost host;
        EXPECT_EQ(TiffHandlerInstallCount(), handlers + 1);
        FileSpec pict(dir.Write("a.pict", ToyPicture({0, 0, 1, 1}, 0, 0)).c_str());
        // Declared after the host and so destroyed first: the reader closes while the library is
        // still loaded.
        PictureFile picture(pict);
        EXPECT_TRUE(picture.IsOpen());
        EXPECT_NE(GetModuleHandleA("qtmlClient.dll"), nullptr);
    }
    EXPECT_EQ(TiffHandlerInstallCount(), handlers);
    EXPECT_EQ(QuickTimeLoadCount(), 0);
    EXPECT_EQ(GetModuleHandleA("qtmlClient.dll"), nullptr);
    // The services outlast this test unless taken out, and later host calls in the process would
    // use them.
    SetReaderLayerServices(nullptr);
}
