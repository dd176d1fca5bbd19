/*
 * Tests the host object built around one call's record: what it reads from effect, filter and
 * query records, how it fetches frames, and how settings travel in and out. The constructor's
 * record type selects the kind of call, and records are filled in before construction. Frame
 * callbacks log into a global and paint a known colour, so both the request and the resulting
 * image can be checked. Settings tests follow ownership: a host's handle is read, made or resized
 * through the host's services, and without them nothing is saved.
 */
#include "hosts/PremiereHost.h"

#include "base/EditorSeam.h"
#include "engine/EffectContext.h"
#include "tests/hosts/PremiereTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using namespace premiere_test;

namespace {

struct FetchLog {
    int calls = 0;
    int32_t frame = -1;
    int16_t source = -1;
    PrPrivateData privateData = 0;
    // Copies of what the engine passed in, so they can still be examined after the fetch has
    // returned.
    PrFrameBufferRecord record = {};
    PrRect area = {};
    uint32_t paint = 0;                      // written into every pixel of the frame asked for
    PrFrameBufferRecord* replacement = nullptr;  // handed back in place of the engine's record
};
// The callbacks are plain function pointers without a test object, so their log is global; SetUp
// resets it for each test.
FetchLog gFetch;

// The host's word comes back whole, also where it is as wide as an x86-64 pointer.
const PrPrivateData kHostWord = PrPrivateData(UINT64_C(0x2468ACE013572468));

void Serve(PrFrameBufferHandle* buffer, PrRect* area)
{
    ++gFetch.calls;
    // The record is copied before any replacement, so the log holds the engine's description and
    // not the host's.
    gFetch.record = ***buffer;
    gFetch.area = *area;
    if (gFetch.replacement != nullptr) {
        **buffer = gFetch.replacement;
        // With a replacement nothing is painted; the engine has to notice that the record pointer
        // was changed.
        return;
    }
    const PrFrameBufferRecord& r = ***buffer;
    const int32_t width = r.right - r.left;
    // Bottom may lie above or below top, depending on the row order, so the height is taken as a
    // positive difference.
    const int32_t rows = r.bottom > r.top ? r.bottom - r.top : r.top - r.bottom;
    for (int32_t y = 0; y < rows; ++y) {
        // The step between rows is in bytes, hence the arithmetic on a byte pointer before the
        // cast.
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(r.baseAddr) + y * r.rowBytes);
        for (int32_t x = 0; x < width; ++x)
            row[x] = gFetch.paint;
    }
}

int32_t PR_CALL EffectFetch(int32_t frame, int16_t source, PrFrameBufferHandle* buffer, PrRect* area, PrPrivateData priv)
{
    gFetch.frame = frame;
    gFetch.source = source;
    gFetch.privateData = priv;
    Serve(buffer, area);
    return 0;
}

// The filter callback has no source argument, so the logged source stays at -1.
int32_t PR_CALL FilterFetch(int32_t frame, PrFrameBufferHandle* buffer, PrRect* area, PrPrivateData priv)
{
    gFetch.frame = frame;
    gFetch.privateData = priv;
    Serve(buffer, area);
    return 0;
}

class PremiereHostTest : public FakeProcessTest {
protected:
    void SetUp() override
    {
        // The base sets up the fake process first; the exports chosen afterwards are the ones the
        // tests see.
        FakeProcessTest::SetUp();
        process.exports = kHandleServices;
        process.exports.insert("GetMainWnd");
        gFetch = FetchLog();
        std::memset(&record, 0, sizeof record);
        record.destination = destination.Handle();
        record.total = 30;
        recordPointer = &record;
        EditorDocumentChanged = 0;
    }
    void TearDown() override
    {
        EditorDocumentChanged = 0;
        DisposeHostHandle(record.settings);
        FakeProcessTest::TearDown();
    }
    // A set-up call whose editor changed the effect and saved it; answers the result word.
    int16_t SaveInSetup()
    {
        PremiereHost host(prSelectorSetup, &recordPointer, 0x40001, true);
        EffectContext effect(host, true);
        EditorDocumentChanged = 1;
        // Closing answers true even when the blob could not be handed over, so callers judge the
        // save by the result word: 0 for saved, 1 for not.
        EXPECT_TRUE(host.CloseEditorSaving(effect, nullptr));
        return host.GetResultWord();
    }

    // Closes any alert a set-up call shows.
    MessageBoxWatcher boxes{"", IDOK};
    HostFrame destination{64, 48, 0xFF102030};
    PrEffectRecord record;
    PrEffectRecord* recordPointer = nullptr;
};

std::vector<uint8_t> Blob(std::initializer_list<uint8_t> bytes)
{
    return std::vector<uint8_t>(bytes);
}

}  // namespace

TEST_F(PremiereHostTest, EffectRecordGivesLengthFrameCallAndFields)
{
    record.total = 0;
    record.part = 12;
    {
        PremiereHost host(prSelectorExecute, &recordPointer, 0x40001, true);
        // A total of 0 in the record is read as the default length of 30.
        EXPECT_EQ(host.GetFrameCount(), 30);
        EXPECT_EQ(host.GetCurrentFrame(), 12);
        EXPECT_EQ(host.GetSourceCount(), 2);
        EXPECT_TRUE(host.IsTransition());
        EXPECT_TRUE(host.IsRenderCall());
        EXPECT_FALSE(host.IsSetupCall());
        EXPECT_FALSE(host.CanFetchFrames());  // no callback
        EXPECT_EQ(host.GetHostKind(), 0x40001);
    }
    record.total = 30;
    record.part = 45;
    PremiereHost setup(prSelectorSetup, &recordPointer, 0x40001, true);
    // Part 45 of a 30-frame effect is held at 30, the inclusive upper end for the current frame.
    EXPECT_EQ(setup.GetCurrentFrame(), 30);
    EXPECT_TRUE(setup.IsSetupCall());
    PremiereHost idle(prSelectorIdle, &recordPointer, 0x40001, true);
    EXPECT_TRUE(idle.IsIdleCall());

    // Either of the bits 0x0100 and 0x0200 turns field rendering on, alone or together; 0x0400
    // does not.
    const std::pair<int16_t, bool> flags[] = {{0, false}, {0x0100, true}, {0x0200, true}, {0x0400, false}, {0x0300, true}};
    for (const auto& f : flags) {
        record.flags = f.first;
        PremiereHost host(prSelectorExecute, &recordPointer, 0x40001, true);
        EXPECT_EQ(host.IsFieldRendering(), f.second) << f.first;
        EXPECT_FALSE(host.ReverseFieldOrder());
    }
}

TEST_F(PremiereHostTest, FilterRecordReadsItsUnalignedFieldsAndFetchesWithoutASource)
{
    PrFilterRecord filter;
    std::memset(&filter, 0, sizeof filter);
    filter.destination = destination.Handle();
    filter.part = 7;
    filter.total = 20;
    filter.privateData = kHostWord;
    filter.frameProc = FilterFetch;
    filter.flags = 0x0200;
    PrFilterRecord* pointer = &filter;
    // Passing the address of a filter record pointer picks the filter constructor, and with it one
    // source and the callback without a source number.
    PremiereHost host(prSelectorExecute, &pointer, 0x40001, true);
    EXPECT_EQ(host.GetSourceCount(), 1);
    EXPECT_FALSE(host.IsTransition());
    EXPECT_EQ(host.GetFrameCount(), 20);
    EXPECT_EQ(host.GetCurrentFrame(), 7);
    EXPECT_TRUE(host.IsFieldRendering());
    ASSERT_TRUE(host.CanFetchFrames());

    PixWorld out(nullptr);
    out.SetBounds(Rect{0, 0, 4, 8});
    gFetch.paint = 0xFFABCDEF;
    host.FetchFrameAt(25, 3, out);
    EXPECT_EQ(gFetch.calls, 1);
    // Frame 25 of 20 is fetched as 19: a fetch stops at the last real frame, one less than the
    // limit for the current frame.
    EXPECT_EQ(gFetch.frame, 19);
    EXPECT_EQ(gFetch.privateData, kHostWord);
    // Row 3, column 7 is the last pixel of the 4-row, 8-column image, so the paint reached the far
    // corner.
    EXPECT_EQ(out.PixelRow(3)[7], 0xFFABCDEFu);
}

TEST_F(PremiereHostTest, FetchClampsFrameAndSourceAndDescribesTheEngineImage)
{
    record.frameProc = EffectFetch;
    record.privateData = kHostWord;
    PremiereHost host(prSelectorExecute, &recordPointer, 0x40001, true);
    PixWorld out(nullptr);
    ASSERT_TRUE(out.SetBounds(Rect{0, 0, 6, 10}));
    gFetch.paint = 0xFF00FF00;
    host.FetchFrameAt(100, 5, out);
    EXPECT_EQ(gFetch.frame, 29);
    // Source 5 is brought down to 1, the higher of the two source numbers in an effect record.
    EXPECT_EQ(gFetch.source, 1);
    EXPECT_EQ(gFetch.privateData, kHostWord);
    const PrFrameBufferRecord& r = gFetch.record;
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 6);
    // Ten pixels of four bytes each, with no padding.
    EXPECT_EQ(r.rowBytes, 40);
    EXPECT_EQ(r.bitsPerPixel, 32);
    // The host is given the engine's own pixel memory, so it paints straight into the image
    // without a copy afterwards.
    EXPECT_EQ(r.baseAddr, static_cast<void*>(out.pixels));
    EXPECT_EQ(gFetch.area.right, 10);
    EXPECT_EQ(gFetch.area.bottom, 6);
    EXPECT_EQ(out.PixelRow(0)[0], 0xFF00FF00u);

    // A host that hands back a record of its own: the image shows the host's pixels.
    HostFrame hostFrame(3, 2, 0xFF445566);
    gFetch.replacement = &hostFrame.record;
    host.FetchFrameAt(4, 0, out);
    // The 6-row, 10-column image takes on the size of the host's record as well as its pixels.
    EXPECT_EQ(out.Width(), 3);
    EXPECT_EQ(out.Height(), 2);
    EXPECT_EQ(out.PixelRow(1)[2], 0xFF445566u);
}

TEST_F(PremiereHostTest, InputsBeyondTheTwoRecordsAreFetchedAtTheCurrentFrame)
{
    record.frameProc = EffectFetch;
    record.part = 9;
    PrHandle settings = nullptr;
    // A query has just a settings handle and no record: it reports 99 inputs but has no callback
    // to fetch them with.
    PremiereHost query(&settings, 0, true);
    EXPECT_EQ(query.GetSourceCount(), 99);
    EXPECT_TRUE(query.IsTransition());
    EXPECT_FALSE(query.CanFetchFrames());

    HostFrame source1(64, 48, 0xFF0000FF);
    record.source1 = source1.Handle();
    PremiereHost host(prSelectorExecute, &recordPointer, 0x40001, true);
    PixWorld first;
    host.GetSourceFrame(0, first);
    // The source image points at the host's memory; no pixels are copied.
    EXPECT_EQ(first.pixels, reinterpret_cast<uint8_t*>(source1.pixels.data()));
    PixWorld second;
    host.GetSourceFrame(1, second);  // no second source record: left as it was
    EXPECT_FALSE(second.HasPixels());
    PixWorld third;
    host.GetSourceFrame(2, third);  // an effect record has two inputs: nothing more
    // A callback is present, yet neither the missing second source nor input index 2 leads to a
    // fetch.
    EXPECT_EQ(gFetch.calls, 0);
}

TEST_F(PremiereHostTest, OutputFrameWrapsTheDestinationOnlyWhenItDescribesAFrame)
{
    struct Case {
        const char* what;
        int32_t right, bottom, rowBytes;
        bool nullBase;
        bool usable;
    };
    // Each unusable row breaks one condition. 0x7C000 sets bits above the low 14, so reading the
    // field through 14 bits gives 256 again, while 252 is four bytes short of 64 x 4.
    const Case cases[] = {
        {"bottom-up frame", 64, 48, 256, false, true},
        {"row bytes read through 14 bits", 64, 48, 0x7C000 | 256, false, true},
        {"rows shorter than the width", 64, 48, 252, false, false},
        {"no pixels", 64, 48, 256, true, false},
        {"no width", 0, 48, 256, false, false},
        {"no height", 64, 0, 256, false, false},
        {"negative width", -64, 48, 256, false, false},
    };
    for (const Case& c : cases) {
        // A new frame for each row, so changes made for one case do not carry over.
        HostFrame frame(64, 48, 0);
        frame.record.right = c.right;
        frame.record.bottom = c.bottom;
        frame.record.rowBytes = c.rowBytes;
        if (c.nullBase)
            frame.record.baseAddr = nullptr;
        record.destination = frame.Handle();
        PremiereHost host(prSelectorExecute, &recordPointer, 0x40001, true);
        PixWorld out;
        host.GetOutputFrame(out);
        EXPECT_EQ(out.HasPixels(), c.usable) << c.what;
        EXPECT_EQ(host.IsRecordUsable(), c.usable) << c.what;
        if (c.usable) {
            EXPECT_EQ(out.Width(), 64) << c.what;
            EXPECT_EQ(out.Height(), 48) << c.what;
            // The image keeps the masked value, also when the record had extra high bits.
            EXPECT_EQ(out.rowBytes, 256) << c.what;
            // Row 0 of the picture is the last row in memory.
            EXPECT_EQ(reinterpret_cast<uint32_t*>(out.PixelRow(0)), frame.pixels.data() + 47 * 64) << c.what;
        }
    }
    record.destination = nullptr;
    PremiereHost none(prSelectorExecute, &recordPointer, 0x40001, true);
    EXPECT_FALSE(none.IsRecordUsable());
    PremiereHost setup(prSelectorSetup, &recordPointer, 0x40001, true);
    // Set-up draws nothing, so the missing destination does not count against it.
    EXPECT_TRUE(setup.IsRecordUsable());
    // The typed null selects the effect constructor; without a record even a set-up call is
    // unusable.
    PrEffectRecord** missing = nullptr;
    PremiereHost noRecord(prSelectorSetup, missing, 0x40001, true);
    EXPECT_FALSE(noRecord.IsRecordUsable());
    EXPECT_EQ(noRecord.GetSettingsHandle(), nullptr);
}

TEST_F(PremiereHostTest, SettingsAreCopiedInAndARenderHandsNothingBack)
{
    const std::vector<uint8_t> bytes = Blob({1, 2, 3, 4, 5});
    record.settings = NewHostHandle(5);
    std::memcpy(*record.settings, bytes.data(), 5);
    {
        PremiereHost host(prSelectorExecute, &recordPointer, 0x40001, true);
        EXPECT_TRUE(host.AreSettingsImported());
        Handle mine = host.GetSettingsHandle();
        ASSERT_NE(mine, nullptr);
        // The engine works on a handle of its own, so nothing it does there can change the host's
        // bytes.
        EXPECT_NE(static_cast<void*>(mine), static_cast<void*>(record.settings));
        ASSERT_EQ(GetMemHandleSize(mine), 5);
        EXPECT_EQ(std::memcmp(mine->data, bytes.data(), 5), 0);
    }
    // The host object is gone by now, so its destructor is covered too: the size query is the one
    // service call a render makes.
    EXPECT_EQ(process.calls, std::vector<std::string>{"GetHandleSize"});
    EXPECT_EQ(HostHandleBytes(record.settings), bytes);
}

TEST_F(PremiereHostTest, SavingWithoutAHostHandleMakesOneThroughTheHostsServices)
{
    EXPECT_EQ(SaveInSetup(), 0);
    ASSERT_NE(record.settings, nullptr);
    EXPECT_EQ(process.liveHandles.count(BlockOf(record.settings)), 1u);
    const std::vector<uint8_t> blob = HostHandleBytes(record.settings);
    ASSERT_GE(blob.size(), 7u);
    EXPECT_EQ(blob[0], 0);
    EXPECT_EQ(blob[1], EffectContext::kVersion);
    // There was no handle to measure or resize, so the first service used is NewHandle.
    EXPECT_EQ(process.calls.front(), "NewHandle");
}

TEST_F(PremiereHostTest, SavingResizesTheHostHandleThroughTheHostsServices)
{
    record.settings = NewHostHandle(3);
    EXPECT_EQ(SaveInSetup(), 0);  // a 3-byte blob reads as an error; saving replaces it
    // The box comes from reading the three-byte blob when the effect is built, before the save.
    EXPECT_EQ(boxes.Count(), 1);
    const std::vector<uint8_t> blob = HostHandleBytes(record.settings);
    ASSERT_GT(blob.size(), 3u);
    EXPECT_EQ(blob[1], EffectContext::kVersion);
    // The larger blob goes into the existing handle by resizing it through the host, not by
    // replacing it behind the host's back.
    EXPECT_NE(std::find(process.calls.begin(), process.calls.end(), "SetHandleSize"), process.calls.end());
}

TEST_F(PremiereHostTest, AHostHandleThatCannotGrowKeepsItsBytesAndTheCallSaysNotSaved)
{
    record.settings = NewHostHandle(3);
    std::memcpy(*record.settings, "abc", 3);
    // The resize is refused, so the old bytes must survive: nothing may be written before the new
    // size is granted.
    process.refuseGrowth = true;
    EXPECT_EQ(SaveInSetup(), 1);
    EXPECT_EQ(boxes.Count(), 1);  // the unreadable blob
    EXPECT_EQ(HostHandleBytes(record.settings), Blob({'a', 'b', 'c'}));
}

TEST_F(PremiereHostTest, WithoutHandleServicesTheHostsHandleIsNeverResizedAndNothingIsSaved)
{
    process.exports.clear();
    // A handle of the engine's kind is read in place...
    Handle engineKind = NewMemHandle(4);
    std::memcpy(engineKind->data, "\x00\x0E\x00\x00", 4);
    record.settings = reinterpret_cast<PrHandle>(engineKind);
    {
        PremiereHost host(prSelectorSetup, &recordPointer, 0x40001, true);
        // Not imported means no copy was made: the pointer below is the record's own handle.
        EXPECT_FALSE(host.AreSettingsImported());
        EXPECT_EQ(host.GetSettingsHandle(), engineKind);
    }
    // ...but a save neither resizes nor rewrites it: the host is told nothing was saved.
    EXPECT_EQ(SaveInSetup(), 1);
    EXPECT_EQ(record.settings, reinterpret_cast<PrHandle>(engineKind));
    // Size and bytes are both compared, which rules out a partial write as well as a resize.
    EXPECT_EQ(GetMemHandleSize(engineKind), 4);
    EXPECT_EQ(std::memcmp(engineKind->data, "\x00\x0E\x00\x00", 4), 0);
    DisposeMemHandle(engineKind);
    // Cleared after the disposal, so the record does not keep a dead handle that a later step or
    // TearDown would use.
    record.settings = nullptr;

    // No handle at all: the blob written stays with the engine.
    EXPECT_EQ(SaveInSetup(), 1);
    EXPECT_EQ(record.settings, nullptr);

    // A handle whose size the engine cannot tell is not read.
    record.settings = NewHostHandle(64);
    PremiereHost host(prSelectorExecute, &recordPointer, 0x40001, true);
    // This one came from the fake host's allocator, so with no service to give its size the engine
    // goes on without settings.
    EXPECT_EQ(host.GetSettingsHandle(), nullptr);
}

TEST_F(PremiereHostTest, ParentWindowIsTheHostsMainWindowOrTheActiveOne)
{
    HWND window = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    // The fake returns this window from its GetMainWnd service, which SetUp exported.
    process.mainWindow = window;
    {
        PremiereHost host(prSelectorSetup, &recordPointer, 0x40001, true);
        EXPECT_EQ(host.GetParentWindow(), window);
        host.BeginModal();
        // The host's window is disabled while a dialog is open, so the user cannot work in it, and
        // EndModal has to undo this.
        EXPECT_FALSE(IsWindowEnabled(window));
        host.EndModal();
        EXPECT_TRUE(IsWindowEnabled(window));
    }
    process.mainWindow = nullptr;
    PremiereHost host(prSelectorSetup, &recordPointer, 0x40001, true);
    HWND active = GetActiveWindow();
    // Without a main window the parent is the last active popup of the active window, so a dialog
    // opens above any other popup; with no active window it is null.
    EXPECT_EQ(host.GetParentWindow(), active != nullptr ? GetLastActivePopup(active) : nullptr);
    DestroyWindow(window);
}
