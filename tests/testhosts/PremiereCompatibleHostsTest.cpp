// The Premiere-compatible host classes over records laid out here, with a stand-in helper library
// in the host program's folder.
#include "hosts/DVisionHost.h"
#include "hosts/M100Host.h"
#include "hosts/MontageHost.h"
#include "hosts/PremierePlusHost.h"
#include "tests/testhosts/HelperLibraryFixture.h"

#include <vector>

namespace {

// Pixels and the frame-buffer record over them (rows bottom-up).
struct Frame {
    // The record points into this object's own pixel buffer and `master` points at the record, so
    // a Frame must stay where it was built: a copy would still point at the first one. The pixels
    // start at zero, and the rows have no padding, so 32 by 24 gives 768 pixels in rows of 128
    // bytes.
    Frame(int32_t width, int32_t height) : pixels(size_t(width) * size_t(height), 0)
    {
        record.left = 0;
        record.top = 0;
        record.right = width;
        record.bottom = height;
        record.rowBytes = width * 4;
        record.bitsPerPixel = 32;
        record.baseAddr = pixels.data();
    }
    // Gives the address of the member `master`, the double indirection the records expect; it
    // holds good only while this Frame lives.
    PrFrameBufferHandle Handle() { return &master; }

    std::vector<uint32_t> pixels;
    PrFrameBufferRecord record = {};
    PrFrameBufferRecord* master = &record;
};

// An effect record over its own small destination, ready to hand to a host constructor. What the
// constructor leaves out stays zero, so a test that needs a frame callback, an extension block or
// the draft mark sets it in `record` before it builds the host.
struct EffectCall {
    EffectCall(int32_t part, int32_t total, int16_t flags = 0)
    {
        record.destination = destination.Handle();
        record.part = part;
        record.total = total;
        record.flags = flags;
        record.rate = 30;
    }
    PrEffectRecord** Handle() { return &pointer; }

    // Smaller than the 64 by 48 the tests' video specs report, so a frame shown through the host
    // has to be stretched and the size that arrives proves it.
    Frame destination{32, 24};
    PrEffectRecord record = {};
    PrEffectRecord* pointer = &record;
};

// The frame numbers the host's effect callback was asked for.
std::vector<int32_t> gFetched;
// Notes only the frame number and draws nothing, so the tests can check what was asked for but not
// any pixels.
int32_t PR_CALL RecordFetch(int32_t frame, int16_t, PrFrameBufferHandle*, PrRect*, PrPrivateData)
{
    gFetched.push_back(frame);
    return 0;
}

// The callbacks are plain functions with no pointer back to the test, so they leave their results
// in globals; the fixtures whose tests check them reset them in SetUp.
int gNotifications = 0;
void PR_CALL CountNotification()
{
    ++gNotifications;
}

int32_t gShownWidth = 0, gShownHeight = 0;
// Keeps the size from the record's bounds, which is enough to tell a stretched frame from one
// passed on as it was.
int32_t PR_CALL RecordShownFrame(PrFrameBufferHandle frame, PrPrivateData)
{
    gShownWidth = (*frame)->right - (*frame)->left;
    gShownHeight = (*frame)->bottom - (*frame)->top;
    return 0;
}

}  // namespace

// Has no SetUp of its own, because each test picks its helper library and, in the first test, the
// exports to hide.
class GenericHostTest : public HelperLibraryFixture {};

TEST_F(GenericHostTest, ServicesBoundDependOnTheCallAndTheExports)
{
    struct Case {
        const char* what;
        int16_t selector;
        std::set<std::string> hidden;
        bool videoSpecs, showFrame, setCursor, getCursor, timeCode;
    };
    // Hiding one export takes away just the service that needs it: without FX_TakeEx only showing
    // a frame is lost. Without FX_SetTLCEx the cursor can still be set, since the host falls back
    // on FX_SetTLC. A render call binds the video specs alone, even when the helper exports
    // everything.
    const Case cases[] = {
        {"set-up, every export", prSelectorSetup, {}, true, true, true, true, true},
        {"set-up without FX_TakeEx", prSelectorSetup, {"FX_TakeEx"}, true, false, true, true, true},
        {"set-up with FX_SetTLC only", prSelectorSetup, {"FX_SetTLCEx"}, true, true, true, true, true},
        {"render, every export", prSelectorExecute, {}, true, false, false, false, false},
        {"render without FX_GetVideoSpecs", prSelectorExecute, {"FX_GetVideoSpecs"}, false, false, false, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UseHelper(ZFX_PREMINFO_GENERIC, c.hidden);
        Configure(DefaultServices());
        EffectCall call(3, 30);
        PremierePlusHost host(c.selector, call.Handle(), 0x400, kGenericStringBase);
        EXPECT_EQ(host.HasVideoSpecs(), c.videoSpecs);
        EXPECT_EQ(host.CanShowFrame(), c.showFrame);
        EXPECT_EQ(host.CanSetTimeCursor(), c.setCursor);
        EXPECT_EQ(host.CanGetTimeCursor(), c.getCursor);
        EXPECT_EQ(host.HasTimeCode(), c.timeCode);
        EXPECT_EQ(host.GetSourceCount(), 99);
        EXPECT_TRUE(host.HasQualitySetting());
        int32_t w = 0, h = 0;
        float rate = 0;
        // The answer must follow the binding; the size and rate are looked at only when the call
        // succeeded.
        EXPECT_EQ(host.GetVideoSpecs(&w, &h, &rate), c.videoSpecs);
        if (c.videoSpecs) {
            EXPECT_EQ(w, 64);
            EXPECT_EQ(h, 48);
            EXPECT_FLOAT_EQ(rate, 29.97f);
        }
        // An unbound procedure counts as a failure, never as success.
        EXPECT_EQ(host.SetTimeCursor(5), c.setCursor);
        // Ends this row's helper set-up before the next row calls UseHelper with other hidden
        // exports. The test framework calls TearDown once more after the last row, so it has to
        // bear being run twice.
        TearDown();
    }
}

TEST_F(GenericHostTest, SetUpServicesReachTheHost)
{
    UseHelper(ZFX_PREMINFO_GENERIC);
    StandInServices services = DefaultServices();
    // With this result from the specs call the test still expects the 30-frame time code and the
    // 64 by 48 project size below.
    services.videoSpecsResult = 0;
    Configure(services);
    EffectCall call(3, 30);
    call.record.draft = 1;
    PremierePlusHost host(prSelectorSetup, call.Handle(), 0x400, kGenericStringBase);
    EXPECT_TRUE(host.IsDraftQuality());

    // Moves the host's own cursor as well as the frame number kept in the class, which is why
    // GetTimeCursor reads 12 back. The cursor variable starts at -1, so a call that left it alone
    // could not pass.
    host.SetCurrentFrame(12, true);
    EXPECT_EQ(host.GetCurrentFrame(), 12);
    int32_t cursor = -1;
    ASSERT_TRUE(host.GetTimeCursor(&cursor));
    EXPECT_EQ(cursor, 12);
    // 29.97 frames a second reads "01:00:00:00" at 30 without drop-frame numbering.
    EXPECT_EQ(host.GetStartTimeCode(), 108000);

    // A frame of another size is stretched to the project's before the host's monitor gets it.
    PixWorld frame(32, -24, call.destination.pixels.data(), 0);
    EXPECT_TRUE(host.ShowFrame(frame));
    int32_t shownWidth = 0, shownHeight = 0;
    // The helper library received the frame, so its size is asked for through the helper's own
    // export.
    Helper<StandInLastFrameSizeProc>(STANDIN_EXPORT_LAST_FRAME_SIZE)(&shownWidth, &shownHeight);
    EXPECT_EQ(shownWidth, 64);
    EXPECT_EQ(shownHeight, 48);
    // The two names must stand side by side in the log: the cursor is set through the Ex form when
    // it is exported, and then read back.
    EXPECT_NE(HelperLog().find("FX_SetTLCEx FX_GetTLC"), std::string::npos) << HelperLog();
}

TEST_F(GenericHostTest, TheQueryHostBindsNothingAndIsNotDraft)
{
    UseHelper(ZFX_PREMINFO_GENERIC);
    PrHandle settings = nullptr;
    // Built from a settings handle alone, with no selector and no effect record, so the answers
    // below are the class's defaults: one frame, a set-up call, and no services although the
    // helper library is there.
    PremierePlusHost host(&settings);
    EXPECT_FALSE(host.HasVideoSpecs());
    EXPECT_FALSE(host.IsDraftQuality());
    EXPECT_EQ(host.GetSourceCount(), 99);
    EXPECT_EQ(host.GetFrameCount(), 1);
    EXPECT_TRUE(host.IsSetupCall());
    EXPECT_EQ(host.GetHostKind(), 0);
}

TEST_F(GenericHostTest, MontageUsesItsOwnExportNames)
{
    UseHelper(ZFX_PREMINFO_MONTAGE);
    Configure(DefaultServices());
    EffectCall call(0, 30);
    MontageHost host(prSelectorSetup, call.Handle());
    EXPECT_EQ(host.GetHostKind(), 512);
    int32_t w = 0, h = 0;
    float rate = 0;
    EXPECT_TRUE(host.GetVideoSpecs(&w, &h, &rate));
    EXPECT_TRUE(host.SetTimeCursor(4));
    // Not one FX_ name may be called, even as a first try before the MT_ names.
    EXPECT_EQ(HelperLog().find("FX_"), std::string::npos) << HelperLog();
    EXPECT_NE(HelperLog().find("MT_GetVideoSpecs MT_SetTLCEx"), std::string::npos) << HelperLog();
}

class DVisionHostTest : public HelperLibraryFixture {
protected:
    void SetUp() override
    {
        UseHelper(ZFX_PREMINFO_DVISION);
        Configure(DefaultServices());
        // The list is global and outlives a test, so frames fetched by an earlier one would spoil
        // the comparisons.
        gFetched.clear();
    }
};

TEST_F(DVisionHostTest, SetUpCallsCountFieldsAsFrames)
{
    EffectCall call(21, 60);
    call.record.frameProc = RecordFetch;
    DVisionHost host(prSelectorSetup, call.Handle());
    // Two fields make a frame: field 21 falls in frame 10, the odd half dropped, and 60 fields are
    // 30 frames. The saved values keep the host's own field numbers.
    EXPECT_EQ(host.GetCurrentFrame(), 10);
    EXPECT_EQ(host.GetFrameCount(), 30);
    EXPECT_EQ(host.GetSavedCurrentFrame(), 21);
    EXPECT_EQ(host.GetSavedFrameCount(), 60);

    // The host's cursor counts fields: frame 7 is field 14 going out, field 14 is frame 7 coming in.
    ASSERT_TRUE(host.SetTimeCursor(7));
    int32_t cursor = -1;
    ASSERT_TRUE(host.GetTimeCursor(&cursor));
    EXPECT_EQ(cursor, 7);
    EXPECT_NE(HelperLog().find("DV_SetTLCEx"), std::string::npos) << HelperLog();

    PixWorld out(8, -8, call.destination.pixels.data(), 0);
    host.FetchFrameAt(5, 0, out);
    // Frame 5 goes out as field 10, since the host's callback counts fields too. The frame count
    // checked next shows that the fetch leaves the halved numbers as they were.
    EXPECT_EQ(gFetched, std::vector<int32_t>{10});
    EXPECT_EQ(host.GetFrameCount(), 30);
}

TEST_F(DVisionHostTest, RenderOfAnOpenLengthEffectFollowsTheEffectsDuration)
{
    // A total of 32767 marks an effect of open length, and the part is then a position within that
    // range, here just past the middle.
    EffectCall call(16384, 32767);
    call.record.frameProc = RecordFetch;
    DVisionHost host(prSelectorExecute, call.Handle());
    ASSERT_TRUE(host.SetDuration(100));
    EXPECT_EQ(host.GetFrameCount(), 100);
    EXPECT_EQ(host.GetCurrentFrame(), 50);  // 100 x 16384 / 32767 = 50.0015

    // The frame asked for is the host's own, whatever the engine asks.
    PixWorld out(8, -8, call.destination.pixels.data(), 0);
    host.FetchFrameAt(7, 0, out);
    EXPECT_EQ(gFetched, std::vector<int32_t>{16384});
    EXPECT_EQ(host.GetFrameCount(), 100);

    EffectCall fixed(10, 60);
    // With a real length SetDuration refuses and changes nothing. The numbers also stay 60 and 10,
    // because a render call does not halve them as a set-up call does.
    DVisionHost fixedLength(prSelectorExecute, fixed.Handle());
    EXPECT_FALSE(fixedLength.SetDuration(100));
    EXPECT_EQ(fixedLength.GetFrameCount(), 60);
    EXPECT_EQ(fixedLength.GetCurrentFrame(), 10);
}

TEST_F(DVisionHostTest, AWhole4By3FrameIsNotRenderedAsAField)
{
    struct Case {
        int32_t width, height;
        int16_t flags;
        bool fields, reversed;
    };
    // A 640 by 480 frame is 4:3 and so whole, whatever its field flags say. At 640 by 240 either
    // flag means field rendering, and the order is unreversed only with 0x0200. With no field flag
    // the order still reads as reversed.
    const Case cases[] = {
        {640, 480, 0x0200, false, true},
        {640, 480, 0x0100, false, true},
        {640, 240, 0x0200, true, false},
        {640, 240, 0x0100, true, true},
        {640, 240, 0x0000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " flags " << c.flags);
        EffectCall call(0, 30, c.flags);
        // Takes the place of the call's own 32 by 24 frame, which is 4:3 itself, and must be in
        // the record before the host is built.
        Frame destination(c.width, c.height);
        call.record.destination = destination.Handle();
        DVisionHost host(prSelectorExecute, call.Handle());
        EXPECT_EQ(host.IsFieldRendering(), c.fields);
        EXPECT_EQ(host.ReverseFieldOrder(), c.reversed);
    }
}

class M100HostTest : public HelperLibraryFixture {
protected:
    void SetUp() override
    {
        UseHelper(ZFX_PREMINFO_PLAIN);
        gNotifications = 0;
        gShownWidth = gShownHeight = 0;
    }

    // A complete block, returned by value so that a test can change its own copy. The fields not
    // set here, among them `pal`, `dropFrame` and the two aspect terms, are zero. A test puts the
    // block's address in the record, so the block has to outlive the host.
    static PrM100Block SignedBlock()
    {
        PrM100Block block = {};
        block.signature = kPrM100Signature;
        block.version = 0x310;
        block.width = 64;
        block.height = 48;
        block.startTimeCode = 1234;
        block.notify = CountNotification;
        block.showFrame = RecordShownFrame;
        return block;
    }
};

// Hosts without the block, or with a null pointer where it would be, are the older interface.
TEST_F(M100HostTest, WithoutASignedBlockTheHostOffersNothingMore)
{
    PrM100Block unsigned_ = SignedBlock();
    unsigned_.signature = 0x3030314D;  // the code with its bytes in the other order
    // The cast is needed because a bare nullptr and a block pointer have different types, and the
    // list's element type could not be deduced from them.
    for (PrM100Block* block : {static_cast<PrM100Block*>(nullptr), &unsigned_}) {
        SCOPED_TRACE(block == nullptr ? "null pointer" : "no signature");
        EffectCall call(3, 30);
        // The callback is there, yet CanFetchFrames must be false: it takes a signed block as
        // well.
        call.record.frameProc = RecordFetch;
        call.record.extension = block;
        M100Host host(prSelectorExecute, call.Handle());
        EXPECT_EQ(host.GetApiLevel(), 0x202);
        EXPECT_FALSE(host.HasVideoSpecs());
        EXPECT_FALSE(host.HasTimeCode());
        EXPECT_EQ(host.GetStartTimeCode(), 0);
        EXPECT_FALSE(host.CanFetchFrames());
        EXPECT_FALSE(host.CanShowFrame());
        EXPECT_FALSE(host.HasNotificationCallback());
        EXPECT_EQ(host.GetPixelAspect(), 1.0f);
        EXPECT_EQ(host.GetHostKind(), 0x80);
    }
}

TEST_F(M100HostTest, ASignedBlockGivesItsServices)
{
    struct Case {
        uint8_t pal, dropFrame, format;
        float rate;
    };
    // PAL decides first: format 0 at 25 frames a second, even when the drop-frame mark is set.
    // Otherwise the rate is 29.97 and the mark chooses between format 2 with it and format 1
    // without.
    for (const Case& c : {Case{1, 0, 0, 25.0f}, Case{1, 1, 0, 25.0f}, Case{0, 1, 2, 29.97f}, Case{0, 0, 1, 29.97f}}) {
        SCOPED_TRACE(testing::Message() << "pal " << int(c.pal) << " drop " << int(c.dropFrame));
        PrM100Block block = SignedBlock();
        block.pal = c.pal;
        block.dropFrame = c.dropFrame;
        EffectCall call(3, 30);
        call.record.frameProc = RecordFetch;
        call.record.extension = &block;
        M100Host host(prSelectorExecute, call.Handle());
        EXPECT_EQ(host.GetApiLevel(), 0x400);
        EXPECT_EQ(host.GetBlockVersion(), 0x310);
        EXPECT_EQ(host.GetTimeCodeFormat(), c.format);
        int32_t w = 0, h = 0;
        float rate = 0;
        ASSERT_TRUE(host.GetVideoSpecs(&w, &h, &rate));
        EXPECT_EQ(w, 64);
        EXPECT_EQ(h, 48);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(host.GetStartTimeCode(), 1234);
        EXPECT_TRUE(host.CanFetchFrames());
    }

    PrM100Block block = SignedBlock();
    EffectCall call(3, 30);
    call.record.extension = &block;
    M100Host host(prSelectorSetup, call.Handle());
    host.CallHostNotification();
    EXPECT_EQ(gNotifications, 1);
    PixWorld frame(32, -24, call.destination.pixels.data(), 0);
    EXPECT_TRUE(host.ShowFrame(frame));
    // The 32 by 24 frame was stretched to the block's 64 by 48 before the callback saw it.
    EXPECT_EQ(gShownWidth, 64);
    EXPECT_EQ(gShownHeight, 48);
}

TEST_F(M100HostTest, PixelAspectIsBOverAAndOneWhenATermIsZero)
{
    struct Case {
        int16_t a, b;
        float aspect;
    };
    // With 10 and 11 the aspect is 11 / 10 = 1.1. A zero in either place gives 1, which covers
    // both a division by zero and an aspect of zero.
    for (const Case& c : {Case{0, 0, 1.0f}, Case{0, 11, 1.0f}, Case{10, 0, 1.0f}, Case{10, 11, 1.1f}, Case{9, 10, 10.0f / 9.0f}}) {
        SCOPED_TRACE(testing::Message() << c.a << ":" << c.b);
        PrM100Block block = SignedBlock();
        block.aspectA = c.a;
        block.aspectB = c.b;
        EffectCall call(0, 30);
        call.record.extension = &block;
        M100Host host(prSelectorExecute, call.Handle());
        EXPECT_FLOAT_EQ(host.GetPixelAspect(), c.aspect);
    }
}

TEST_F(M100HostTest, SetUpCallsRenderWholeFramesAndField2BecomesField1)
{
    PrM100Block block = SignedBlock();
    EffectCall setup(0, 30, 0x0200);
    setup.record.extension = &block;
    // The flag that means field rendering on a render call is ignored on a set-up call. This host
    // is a temporary, gone at the end of the statement.
    EXPECT_FALSE(M100Host(prSelectorSetup, setup.Handle()).IsFieldRendering());
    EffectCall render(0, 30, 0x0600);
    render.record.extension = &block;
    M100Host host(prSelectorExecute, render.Handle());
    EXPECT_TRUE(host.IsFieldRendering());
    EXPECT_FALSE(host.ReverseFieldOrder());
}

// The filter record is shorter than the effect record: read with the effect record's offsets it
// would be read past its end. Placed against an inaccessible page, any such read faults.
TEST_F(M100HostTest, AFilterRecordIsReadAsAFilterRecord)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const DWORD page = system.dwPageSize;
    // Both pages come from one allocation, so they lie next to each other; protection works on
    // whole pages, hence the size asked of the system. The memory starts zeroed, so record fields
    // not set below are zero.
    uint8_t* pages = static_cast<uint8_t*>(VirtualAlloc(nullptr, page * 2, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    ASSERT_NE(pages, nullptr);
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(pages + page, page, PAGE_NOACCESS, &old));
    // The record's last byte is the last byte of the readable page, so reading even one byte
    // beyond it faults.
    PrFilterRecord* record = reinterpret_cast<PrFilterRecord*>(pages + page - sizeof(PrFilterRecord));
    Frame destination(32, 24);
    record->destination = destination.Handle();
    record->part = 7;
    record->total = 50;
    // The filter callback has no source number, unlike RecordFetch, so it needs a function of its
    // own; a lambda without captures converts to the plain function pointer.
    record->frameProc = [](int32_t, PrFrameBufferHandle*, PrRect*, PrPrivateData) -> int32_t { return 0; };
    record->flags = 0x0200;
    record->rate = 25;
    PrFilterRecord* pointer = record;
    {
        // The pointer's type is what tells the host that this is a filter record. One source, no
        // transition and the older interface level follow from it, and frames cannot be fetched
        // although a callback is set.
        M100Host host(prSelectorExecute, &pointer);
        EXPECT_EQ(host.GetFrameCount(), 50);
        EXPECT_EQ(host.GetCurrentFrame(), 7);
        EXPECT_FALSE(host.IsTransition());
        EXPECT_EQ(host.GetSourceCount(), 1);
        EXPECT_EQ(host.GetApiLevel(), 0x202);
        EXPECT_FALSE(host.CanFetchFrames());
        EXPECT_TRUE(host.IsFieldRendering());
        PixWorld output;
        host.GetOutputFrame(output);
        EXPECT_EQ(output.Width(), 32);
        EXPECT_EQ(output.Height(), 24);
    }
    // The block above has already ended the host's life, so nothing of it can reach the record any
    // more. MEM_RELEASE wants a size of 0 and frees both pages.
    VirtualFree(pages, 0, MEM_RELEASE);
}

TEST(TimeCodeText, ReadsFramesInEachFormat)
{
    struct Case {
        const char* text;
        uint8_t format;
        int32_t frames;
    };
    // Format 0 counts 25 frames a second, format 1 counts 30, and format 2 counts 30 with two
    // labels dropped each minute except every tenth. So 00:01:00;02 is 1802 - 2 = 1800, and ten
    // minutes are 18000 - 9 x 2 = 17982. Short text fills from the right: 10:05 is 10 x 30 + 5 =
    // 305. Text without digits gives 0.
    const Case cases[] = {
        {"01:00:00:00", 1, 108000},  // 3600 s x 30
        {"01:00:00:00", 0, 90000},   // 3600 s x 25
        {"00:00:01:05", 1, 35},
        {"00:00:01:05", 0, 30},
        {"00:01:00;02", 2, 1800},    // the first label of minute 1 is frame 1800
        {"00:10:00;00", 2, 17982},   // nine minutes dropped two labels each
        {"10:05", 1, 305},           // seconds and frames
        {"", 1, 0},
        {"no digits", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeCodeTextToFrames(c.text, c.format), c.frames) << c.text << " format " << int(c.format);
}
