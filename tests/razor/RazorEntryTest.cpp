/*
 * Drives ENTRYPOINT, a single function whose request code selects the work and the type of record
 * it reads, and checks the answer, the record and the output pixels. RazorRecord supplies a host
 * record with its frames and settings memory; the tests damage or adjust it before the call.
 * Set-up answers 0 for saved and 1 for not saved. The last tests build a RazorHost directly on
 * such a record, and fetching frames there depends on an earlier set-up call having loaded the
 * helper library.
 */
#include "hosts/RazorEntries.h"

#include "hosts/HostDetection.h"
#include "hosts/RazorHost.h"
#include "tests/razor/RazorTestSupport.h"
#include "testhosts/razor/StandInCallback.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/OwnResourcesTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The record is untyped because its type depends on the request: a format test, an information
// record or the host record. The compiler cannot catch a mismatched pair.
int32_t Call(int32_t argument, int32_t request, void* record)
{
    return ENTRYPOINT(argument, request, record);
}

}  // namespace

// The record is null throughout, so these answers must be reached without reading it.
TEST(RazorEntryTest, RequestsWithNothingToDoAnswerZeroAndInitialiseAnswersOne)
{
    for (int32_t request : {-1, 0, 5, 7, 99, -40})
        EXPECT_EQ(Call(0, request, nullptr), 0) << request;
    EXPECT_EQ(Call(0, razor::kRequestInitialise, nullptr), 1);
}

TEST(RazorEntryTest, FormatTestAcceptsOnlyUncompressed32BitFrames)
{
    struct Case {
        int16_t planes;
        int16_t bits;
        uint32_t compression;
        int32_t answer;
    } cases[] = {{1, 32, BI_RGB, 1}, {1, 24, BI_RGB, 0}, {1, 32, BI_BITFIELDS, 0}, {2, 32, BI_RGB, 0}, {1, 16, BI_RGB, 0}};
    // The verdict goes into the record; the entry's own return value is 0 whether the format is
    // accepted or not.
    for (const Case& c : cases) {
        BITMAPINFOHEADER header = {};
        header.biPlanes = c.planes;
        header.biBitCount = c.bits;
        header.biCompression = c.compression;
        razor::FormatTestRecord test = {0, -7, &header};
        EXPECT_EQ(Call(0, razor::kRequestFormatTest, &test), 0);
        EXPECT_EQ(test.answer, c.answer) << c.planes << " " << c.bits << " " << c.compression;
    }
    // A record without a header counts as a refused format, not as an error.
    razor::FormatTestRecord noHeader = {0, -7, nullptr};
    EXPECT_EQ(Call(0, razor::kRequestFormatTest, &noHeader), 0);
    EXPECT_EQ(noHeader.answer, 0);
    EXPECT_EQ(Call(0, razor::kRequestFormatTest, nullptr), 0);
}

TEST(RazorEntryTest, InformationFollowsTheFirstArgument)
{
    // Argument 1 reports kind 2 with two sources and argument 2 reports kind 1 with one. Other
    // values, here 0 and 7, share kind 1 with argument 2 but report two sources.
    struct Case {
        int32_t argument;
        int32_t kind;
        int32_t sources;
    } cases[] = {{1, 2, 2}, {2, 1, 1}, {0, 1, 2}, {7, 1, 2}};
    OwnResourceModule resources;
    for (const Case& c : cases) {
        razor::InfoRecord info;
        std::memset(&info, 0xCC, sizeof info);
        EXPECT_EQ(Call(c.argument, razor::kRequestInformation, &info), 0);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.sourceCount, c.sources);
        ASSERT_NE(info.name, nullptr);
        EXPECT_STREQ(info.name, "Zelko FX(tm)");
        ASSERT_NE(info.description, nullptr);
        EXPECT_STREQ(info.description, "3D DVE Plug-ins for Digital Artists");
        EXPECT_EQ(info.value10, 4);
        EXPECT_EQ(info.value14, 0);
        EXPECT_EQ(info.value18, 1);
        EXPECT_EQ(info.value3C, 0);
        // The transition's thumbnail for argument 1, the filter's otherwise.
        ASSERT_NE(info.thumbnail, nullptr);
        for (const ThumbnailProbe& probe : c.argument == 1 ? kTransitionThumbnail : kFilterThumbnail)
            EXPECT_EQ(ThumbnailPixel(info.thumbnail, probe.x, probe.y), probe.rgb) << c.argument;
        // Kept for the process: the same bits every time.
        razor::InfoRecord again = {};
        Call(c.argument, razor::kRequestInformation, &again);
        EXPECT_EQ(again.thumbnail, info.thumbnail);
    }
    // A missing record is an error for this request, whereas the format test answers 0 for one.
    EXPECT_EQ(Call(1, razor::kRequestInformation, nullptr), -1);
}

TEST(RazorEntryTest, HostKindIsTwoWhenTheExecutableNameHoldsRazor)
{
    // Checked before the seam is set, so this goes by the real executable name.
    EXPECT_EQ(RazorHostKind(), 2);  // this program is razor_tests.exe
    // Static so that the lambda below can read it without a capture, as a plain function pointer
    // requires.
    static std::string path;
    // Just the path is faked; the other three entries forward to the real Windows calls.
    static const HostProcessSeam seam = {
        [] { return path; },
        [](const char* p) { return LoadLibraryA(p); },
        [](HMODULE m, const char* n) { return GetProcAddress(m, n); },
        [](HMODULE m) { return FreeLibrary(m); },
    };
    SetHostProcessSeam(&seam);
    // Case is ignored and the file name alone counts: "RaZoR Pro.exe" matches, while editor.exe in
    // a folder named Razor does not.
    const struct {
        const char* path;
        int32_t kind;
    } cases[] = {{"C:\\Apps\\RaZoR Pro.exe", 2}, {"C:\\Razor\\editor.exe", 0}, {"C:\\Apps\\Razr.exe", 0}, {"", 0}};
    for (const auto& c : cases) {
        path = c.path;
        EXPECT_EQ(RazorHostKind(), c.kind) << c.path;
    }
    // The seam holds for the whole process, so without this later tests would go on seeing the
    // last fake path.
    SetHostProcessSeam(nullptr);
}

// Interlaced output renders the two fields as frames of a doubled clip, the first field at 2t.
TEST(RazorEntryTest, FieldFlagsRenderTwoPassesAtDoubledFrames)
{
    PassLogCatalogue catalogue;
    const Bytes blob = RecordingBlob();
    // Frame 5 of 30 becomes frames 10 and 11 of 60. Here kFlagFields alone starts with field 1 and
    // the order flag puts field 2 first, the reverse of the Razor4 entries. The order flag without
    // kFlagFields changes nothing: one whole picture at frame 5.
    const struct {
        uint32_t flags;
        std::vector<std::pair<int32_t, int>> passes;
        int32_t frameAfter;
        int32_t countAfter;
    } cases[] = {
        {razor::kFlagFields | razor::kFlagFieldOrder, {{10, 2}, {11, 1}}, 11, 60},
        {razor::kFlagFields, {{10, 1}, {11, 2}}, 11, 60},
        {0, {{5, 0}}, 5, 30},
        {razor::kFlagFieldOrder, {{5, 0}}, 5, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        PassLogFilter::passes.clear();
        RazorRecord host;
        host.SetSettings(blob);
        host.record.flags = c.flags;
        EXPECT_EQ(Call(0, razor::kRequestRender, &host.record), 0);
        EXPECT_EQ(LoggedPasses(), c.passes);
        EXPECT_EQ(host.record.currentFrame, c.frameAfter);
        EXPECT_EQ(host.record.frameCount, c.countAfter);
        // Every row was cleared by one of the passes (a transition starts from opaque black).
        EXPECT_TRUE(host.output.AllAre(0xFF000000u));
        // The entry itself sets this bit in the host's record; the case's flags were assigned
        // without it.
        EXPECT_NE(host.record.flags & razor::kFlagTransition, 0u);
    }
}

// A refused blob fails the first field: the second is skipped and the record keeps the doubling.
TEST(RazorEntryTest, FailingFirstFieldSkipsTheSecond)
{
    const Bytes blob = RefusedBlob();
    for (bool reversed : {true, false}) {
        SCOPED_TRACE(reversed);
        RazorRecord host(6, 8);
        host.SetSettings(blob);
        // Reversed sets the order flag, so field 2 is the pass that fails; otherwise it is field
        // 1.
        host.record.flags = razor::kFlagFields | (reversed ? razor::kFlagFieldOrder : 0u);
        EXPECT_EQ(Call(0, razor::kRequestRender, &host.record), -5);
        // 5 doubled is 10; reaching 11 would mean that the second field had been started.
        EXPECT_EQ(host.record.currentFrame, 10);
        EXPECT_EQ(host.record.frameCount, 60);
        // Field 2 is picture rows 1, 3, 5 ...; field 1 rows 0, 2, 4 ...
        const int firstRow = reversed ? 1 : 0;
        for (int y = 0; y < 8; ++y) {
            if ((y & 1) == firstRow)
                EXPECT_TRUE(host.output.RowIs(y, 0xFF000000u)) << y;
            else
                EXPECT_TRUE(host.output.RowKept(y)) << y;
        }
    }
}

TEST(RazorEntryTest, SingleSourceRenderLeavesTheTransitionFlagClear)
{
    RazorRecord host;
    host.record.sourceCount = 1;
    // A bit set beforehand shows that the entry neither adds the transition flag for one source
    // nor drops what the host had put there.
    host.record.flags = 0x40;
    EXPECT_EQ(Call(0, razor::kRequestRender, &host.record), 0);
    EXPECT_EQ(host.record.flags, 0x40u);
}

TEST(RazorEntryTest, MalformedRenderRecordsGiveTheErrorResultAndTouchNothing)
{
    EXPECT_EQ(Call(0, razor::kRequestRender, nullptr), kRazorBadRecord);
    // The fifth case is about overflow: 65,544 by 32,768 pixels of 4 bytes make 8,590,983,168
    // bytes, which wraps to 1,048,576 in 32 bits and would look like a modest frame. A negative
    // height, which marks a top-down bitmap in Windows, is refused too.
    const std::function<void(RazorRecord&)> damages[] = {
        [](RazorRecord& r) { r.record.frameHeader = nullptr; },
        [](RazorRecord& r) { r.record.output = nullptr; },
        [](RazorRecord& r) { r.header.biWidth = 0; },
        [](RazorRecord& r) { r.header.biHeight = -6; },
        [](RazorRecord& r) { r.header.biWidth = 0x10000 + 8; r.header.biHeight = 0x8000; },
        [](RazorRecord& r) { r.header.biWidth = 9000; },
    };
    int n = 0;
    for (const auto& damage : damages) {
        SCOPED_TRACE(n++);
        RazorRecord host;
        // Asks for fields so that a check made too late would show: the frame would already be 10
        // and the count 60 instead of 5 and 30.
        host.record.flags = razor::kFlagFields;
        damage(host);
        EXPECT_EQ(Call(0, razor::kRequestRender, &host.record), kRazorBadRecord);
        EXPECT_EQ(host.record.currentFrame, 5);
        EXPECT_EQ(host.record.frameCount, 30);
        EXPECT_TRUE(host.output.AllAre(FrameBuffer::kMarker));
    }
}

TEST(RazorEntryTest, SetupHandsTheSavedSettingsBackInTheRecordsMemory)
{
    EditorDouble editor;
    RazorRecord host;
    // Not a real window; the editor must receive exactly this value, so the entry passes it on
    // without looking up a parent.
    host.record.parentWindow = reinterpret_cast<HWND>(0x1234);
    EXPECT_EQ(Call(0, razor::kRequestSetup, &host.record), 0);
    EXPECT_EQ(editor.runs, 1);
    EXPECT_EQ(editor.parent, reinterpret_cast<HWND>(0x1234));
    const Bytes saved = host.Settings();
    ASSERT_GT(saved.size(), 2u);
    EXPECT_EQ(saved[0], 0x00);
    EXPECT_EQ(saved[1], 0x0E);

    // Discarding leaves the host's memory as it was and answers 1.
    editor.save = false;
    PassLogCatalogue catalogue;
    const Bytes blob = RecordingBlob();
    // A second record with known settings, so that discarding can be checked against the exact
    // bytes the host had.
    RazorRecord kept;
    kept.SetSettings(blob);
    EXPECT_EQ(Call(0, razor::kRequestSetup, &kept.record), 1);
    EXPECT_EQ(kept.Settings(), blob);
}

// Memory running out while the effect is read: one alert, and the host keeps its settings.
TEST(RazorEntryTest, SetupThatFailsBeforeTheEditorAnswersNotSaved)
{
    EditorDouble editor;
    PassLogCatalogue catalogue;
    const Bytes blob = RecordingBlob();
    RazorRecord host;
    host.SetSettings(blob);
    // Makes reading the blob fail, which happens before the editor would open; hence no editor run
    // below.
    PassLogFilter::throwOnCreate = true;
    MessageBoxWatcher boxes("", IDOK);
    EXPECT_EQ(Call(0, razor::kRequestSetup, &host.record), 1);
    EXPECT_EQ(editor.runs, 0);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(host.Settings(), blob);
}

TEST(RazorEntryTest, SetupWithoutARecordCannotAnswerSaved)
{
    EditorDouble editor;
    // The editor still runs, and the double saves unless told otherwise, but there is no record to
    // take the settings. The 1 therefore comes from the missing record.
    EXPECT_EQ(Call(2, razor::kRequestSetup, nullptr), 1);
    EXPECT_EQ(editor.runs, 1);
}

TEST(RazorEntryTest, SetupSourceCountFollowsTheFirstArgument)
{
    // Argument 1 forces a transition and 2 forces a single source, whatever the record says.
    // Argument 0 goes by the record's count, and 9 gives a transition even with a count of 1.
    const struct {
        int32_t argument;
        int16_t recordCount;
        bool transition;
    } cases[] = {{0, 1, false}, {0, 2, true}, {1, 1, true}, {2, 2, false}, {9, 1, true}};
    for (const auto& c : cases) {
        bool transition = false;
        RazorRecord host;
        host.record.sourceCount = c.recordCount;
        // The set-up host is built inside the entry: the editor sees it.
        struct Probe : EffectEditor {
            // A local class cannot use the enclosing function's variables, so the result leaves
            // through this pointer.
            bool* out;
            int16_t Run(EffectContext&, EditorHost& h) override
            {
                *out = h.IsTransition();
                return 1;
            }
        } probe;
        probe.out = &transition;
        SetEffectEditor(&probe);
        EXPECT_EQ(Call(c.argument, razor::kRequestSetup, &host.record), 1);
        // The probe lives for one round of the loop, so it has to be unregistered before the round
        // ends.
        SetEffectEditor(nullptr);
        EXPECT_EQ(transition, c.transition) << c.argument << " " << c.recordCount;
    }
}

TEST(RazorEntryTest, SourceFramesClampToTheLastSource)
{
    RazorRecord host;
    RazorHost render(2, RazorHost::kRenderCall, &host.record, 2, 0);
    PixWorld image;
    render.GetSourceFrame(5, image);
    // The image points straight at the host's memory instead of holding a copy, so drawing into
    // the output frame writes to the host's buffer.
    EXPECT_EQ(static_cast<void*>(image.pixels), host.source1.Data());
    render.GetSourceFrame(0, image);
    EXPECT_EQ(static_cast<void*>(image.pixels), host.source0.Data());
    render.GetOutputFrame(image);
    EXPECT_EQ(static_cast<void*>(image.pixels), host.output.Data());
    EXPECT_EQ(image.Width(), 8);
    EXPECT_EQ(image.Height(), 6);

    int32_t width = 0, height = 0;
    float rate = 0;
    EXPECT_TRUE(render.GetVideoSpecs(&width, &height, &rate));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 6);
    EXPECT_EQ(rate, float(30000) / float(1001));
    EXPECT_FALSE(render.IsDraftQuality());
    // Changed after the host was built: quality is read from the record at each question, so the
    // answer turns to draft.
    host.record.quality = 500;
    EXPECT_TRUE(render.IsDraftQuality());
}

// Frames at other times come from the helper library's frame function, once a set-up loaded it.
TEST(RazorEntryTest, FetchedFramesComeFromTheHelperLibrary)
{
    {
        // Run for its side effect, the loading of the helper library; the fetches below rely on
        // it.
        RazorRecord setup;
        EXPECT_EQ(Call(0, razor::kRequestSetup, &setup.record), 1);  // no editor: not saved
    }
    // Finds a module that is already loaded and does not load one, so a non-null result proves
    // that the set-up did.
    HMODULE callback = GetModuleHandleA("callback.dll");
    ASSERT_NE(callback, nullptr);
    auto log = reinterpret_cast<StandInFrameLogProc>(reinterpret_cast<void*>(GetProcAddress(callback, "StandInFrameLog")));
    auto clear = reinterpret_cast<StandInClearLogProc>(reinterpret_cast<void*>(GetProcAddress(callback, "StandInClearLog")));
    ASSERT_NE(log, nullptr);
    // The log lives in the library and outlasts a single test, so older entries have to go before
    // counting.
    clear();

    RazorRecord host;
    // With 10 frames, the request for frame 50 is clamped to 9, and source 7 becomes 1, the last
    // of two.
    host.record.frameCount = 10;
    host.record.frameCookie = 0xC0FFEEu;
    RazorHost render(2, RazorHost::kRenderCall, &host.record, 2, 0);
    const Rect bounds = {0, 0, 3, 4};
    PixWorld image(&bounds);
    ASSERT_TRUE(image.HasPixels());
    render.FetchFrameAt(50, 7, image);
    render.FetchFrameAt(2, 0, image);

    // With a null record the log function returns the number of calls; with a record it fills in
    // the call at that index.
    ASSERT_EQ(log(0, nullptr), 2);
    StandInFrameCall call = {};
    log(0, &call);
    EXPECT_EQ(call.frame, 9);
    EXPECT_EQ(call.source, 1);
    EXPECT_EQ(call.pixels, static_cast<void*>(image.pixels));
    EXPECT_EQ(call.width, 4);
    EXPECT_EQ(call.height, 3);
    EXPECT_EQ(call.cookie, 0xC0FFEEu);
    log(1, &call);
    EXPECT_EQ(call.frame, 2);
    EXPECT_EQ(call.source, 0);
    // Both fetches wrote into the same image, so its pixels now belong to the second one, frame 2
    // of source 0.
    EXPECT_EQ(image.PixelRow(1)[2], StandInFrameColour(2, 0));

    // An image without pixels fetches nothing.
    PixWorld empty;
    render.FetchFrameAt(1, 0, empty);
    EXPECT_EQ(log(0, nullptr), 2);
}
