/*
 * Plays the host's part towards the AVFILE effect entries: it builds a parameter record over small
 * in-memory frames, makes the calls and checks the answers, the record and the pixels.
 * Razor4Params owns the record, the frames and the instance; a test opens it, alters the record to
 * suit the case and calls set-up or execute, and the destructor closes what is left. Some tests
 * build a Razor4Host directly on the same record to reach its frame methods. The exported
 * functions report through globals that outlive a test, so the test that counts their calls zeroes
 * the counters first.
 */
#include "hosts/Razor4Entries.h"

#include "hosts/Razor4Host.h"
#include "port/XSync.h"
#include "tests/razor/RazorTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/AddressSpace.h"
#include "tests/support/OwnResourcesTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

// The host's exports, looked up by name in the host module (this program).
namespace {
// The test sets the answer and the busy value to steer the playlist export; the counters and the
// gShown pair flow the other way, from the exports back to the test.
int32_t gPlaylistAnswer = 0;
int32_t gPlaylistBusy = 0;
int gPlaylistCalls = 0;
int gReleaseCalls = 0;
int gDisplayCalls = 0;
razor4::DisplayBlock gShown;
std::vector<uint32_t> gShownPixels;
}  // namespace

// C linkage keeps the exported name unmangled, so a lookup by plain name finds it. A null argument
// or a size other than 1056 gets 0 and leaves busy unwritten.
extern "C" __declspec(dllexport) int32_t AVFILE_GetPlaylistInfo(void* context, razor4::PlaylistInfo* info)
{
    ++gPlaylistCalls;
    if (context == nullptr || info == nullptr || info->size != 1056)
        return 0;
    // Filled in even when the answer is 0, so a test can pair "no answer" with a busy value and
    // show that the host then ignores busy.
    info->busy = gPlaylistBusy;
    return gPlaylistAnswer;
}

extern "C" __declspec(dllexport) int32_t AVFILE_ReleaseFormatsFromGetPlaylistInfo(void*, razor4::PlaylistInfo*)
{
    ++gReleaseCalls;
    return 1;
}

// Copies the block and its pixels during the call, so later checks don't depend on how long the
// caller keeps them. Rows are taken as 32-bit pixels without padding: an 8 by 6 format reads 48
// values. The context decides just the return value; the call is counted and copied either way.
extern "C" __declspec(dllexport) int32_t AVFILE_DisplayImageFromBuffer(void* context, razor4::DisplayBlock* block)
{
    ++gDisplayCalls;
    gShown = *block;
    const uint32_t* p = static_cast<const uint32_t*>(block->pixels);
    gShownPixels.assign(p, p + block->format.width * block->format.height);
    return context != nullptr ? 1 : 0;
}

namespace {

// A parameter record over small frames, with an instance opened for it.
class Razor4Params {
public:
    Razor4Params(int width = 8, int height = 6, int sources = 2)
        : holder(new razor4::ParamRecord()), record(*holder), output(width, height), formats(size_t(sources))
    {
        // Zeroing leaves callbacks, window, host module and settings null, so a test sets just the
        // ones it is about.
        std::memset(&record, 0, sizeof record);
        // Frame 4 of 30 makes field rendering visible in the record: the passes run at frames 8
        // and 9 and the count becomes 60.
        record.currentFrame = 4;
        record.frameCount = 30;
        record.quality = 1000;
        record.outputFormatSize = 236;
        record.outputWidth = width;
        record.outputHeight = height;
        record.rateNumerator = 25;
        record.rateDenominator = 1;
        record.sourceCount = sources;
        record.output = output.Data();
        // Points into the vector's own storage. The vector gets its full size in the initialiser
        // list and must not grow afterwards, or the record would hold a dangling pointer.
        record.sourceFormats = formats.data();
        for (int i = 0; i < sources; ++i) {
            // Source 0 gets 0xFF000040 and source 1 gets 0xFF000080, so the inputs differ. Holding
            // them by unique_ptr keeps the FrameBuffer objects in place while the vector grows.
            inputs.emplace_back(new FrameBuffer(width, height, 0xFF000000u | uint32_t(0x40 * (i + 1))));
            record.sources[i] = inputs.back()->Data();
            formats[size_t(i)].size = 236;
            formats[size_t(i)].width = width;
            formats[size_t(i)].height = height;
        }
    }
    // Runs also when a failed ASSERT leaves the test early, so an opened instance is still closed.
    ~Razor4Params() { Close(); }

    // The blob is copied into hostBlob first, because the record keeps a bare pointer to it that
    // must stay valid as long as this object does.
    int32_t Open(const Bytes* blob = nullptr)
    {
        if (blob != nullptr) {
            hostBlob = *blob;
            record.hostSettings = hostBlob.data();
            record.hostSettingsSize = int32_t(hostBlob.size());
        }
        return AVFILE_OpenEffect(&instance, 0, &record);
    }
    // Does nothing once the instance and the settings copy are both null. Since a remaining copy
    // alone triggers the close, a test that plants its own pointer in settingsCopy must null it
    // before this object dies.
    void Close()
    {
        if (instance != nullptr || record.settingsCopy != nullptr)
            AVFILE_CloseEffect(instance, 0, &record);
        instance = nullptr;
    }
    // Returns a snapshot, so it can still be compared after the entry has replaced the block. A
    // null copy and one of zero bytes both come back empty.
    Bytes Copy() const
    {
        const uint8_t* p = static_cast<const uint8_t*>(record.settingsCopy);
        return p != nullptr ? Bytes(p, p + record.settingsCopySize) : Bytes();
    }
    int32_t Execute(int32_t kind = 1) { return AVFILE_ExecuteEffectVideo(instance, kind, &record); }
    int32_t Setup(int32_t kind = 1) { return AVFILE_SetupEffectParamsVideo(instance, kind, &record); }

    // Must be declared before record: members are initialised in declaration order, and record
    // binds to *holder.
    std::unique_ptr<razor4::ParamRecord> holder;
    razor4::ParamRecord& record;
    FrameBuffer output;
    std::vector<std::unique_ptr<FrameBuffer>> inputs;
    std::vector<razor4::FormatRecord> formats;
    Bytes hostBlob;
    razor4::FormatRecord* instance = nullptr;
};

}  // namespace

// One byte short is refused without a write, the exact size is filled in, and a null record
// answers 0.
TEST(Razor4EntryTest, QueryNeedsARecordOfAtLeast224Bytes)
{
    razor4::QueryRecord query;
    std::memset(&query, 0xCC, sizeof query);
    query.size = 223;
    EXPECT_EQ(AVFILE_QueryInterfaceEffect(&query), 0);
    // Starts at 4 to skip the size field, which the test itself overwrote; a changed byte after it
    // would mean the refused call had written to the record.
    for (size_t i = 4; i < sizeof query; ++i)
        ASSERT_EQ(reinterpret_cast<const uint8_t*>(&query)[i], 0xCC) << i;

    query.size = 224;
    EXPECT_EQ(AVFILE_QueryInterfaceEffect(&query), 1);
    // Comparing 37 bytes covers the 36 characters of the identifier and its terminating null.
    EXPECT_EQ(std::memcmp(query.interfaceId1, "40469FE0-8395-11d1-B0C6-00600846DAA3", 37), 0);
    EXPECT_EQ(std::memcmp(query.interfaceId2, "40469FE1-8395-11d1-B0C6-00600846DAA3", 37), 0);
    EXPECT_EQ(query.valueCC, 1);
    EXPECT_EQ(query.valueD0, 2);
    EXPECT_EQ(query.valueD4, 1);
    EXPECT_EQ(AVFILE_QueryInterfaceEffect(nullptr), 0);
}

TEST(Razor4EntryTest, InfoNeedsAnInstanceAndAFullRecord)
{
    OwnResourceModule resources;
    Razor4Params params;
    ASSERT_EQ(params.Open(), 1);
    auto info = std::make_unique<razor4::InfoRecord>();
    std::memset(info.get(), 0xCC, sizeof *info);
    info->size = 1115;
    EXPECT_EQ(AVFILE_GetInfoEffect(params.instance, 1, info.get()), 0);
    // Still the fill pattern, so the call refused for a size of 1115 did not write this field.
    EXPECT_EQ(info->value04, int32_t(0xCCCCCCCC));
    info->size = 1116;
    EXPECT_EQ(AVFILE_GetInfoEffect(nullptr, 1, info.get()), 0);
    EXPECT_EQ(AVFILE_GetInfoEffect(params.instance, 1, nullptr), 0);

    for (int32_t kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        // Filled afresh for each kind, so values left by the round before cannot satisfy the
        // checks.
        std::memset(info.get(), 0xCC, sizeof *info);
        info->size = 1116;
        EXPECT_EQ(AVFILE_GetInfoEffect(params.instance, kind, info.get()), 1);
        EXPECT_EQ(info->value04, 1);
        // Kind 2 takes one source; kinds 1 and 3 take two.
        EXPECT_EQ(info->sourceCount, kind == 2 ? 1 : 2);
        EXPECT_STREQ(info->name, "Zelko FX(tm)");
        EXPECT_STREQ(info->description, "3D DVE Plug-ins for Digital Artists");
        EXPECT_EQ(info->value14, 4);
        EXPECT_EQ(info->value18, 0);
        EXPECT_EQ(info->value1C, 1);
        EXPECT_EQ(info->value40, 8);
        EXPECT_EQ(info->instance, params.instance);
        EXPECT_EQ(info->value438, 1);
        for (int32_t zero : info->zeros)
            EXPECT_EQ(zero, 0);
        if (kind == 3) {  // only kinds 1 and 2 have a thumbnail
            // For kind 3 the slot keeps the fill pattern instead of being nulled. The cast to
            // uintptr_t cuts the constant to the pointer size, so the check holds in 32-bit and
            // 64-bit builds.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(info->thumbnail), uintptr_t(UINT64_C(0xCCCCCCCCCCCCCCCC)));
        } else {
            ASSERT_NE(info->thumbnail, nullptr);
            for (const ThumbnailProbe& probe : kind == 1 ? kTransitionThumbnail : kFilterThumbnail)
                EXPECT_EQ(ThumbnailPixel(info->thumbnail, probe.x, probe.y), probe.rgb);
        }
    }
}

TEST(Razor4EntryTest, OpenCopiesTheHostsBlobAndCloseFreesIt)
{
    Razor4Params params;
    // Seven bytes led by 0, 14, the pair that saved settings also begin with. The copy must match
    // them byte for byte.
    const Bytes blob = {0, 14, 1, 2, 3, 4, 5};
    ASSERT_EQ(params.Open(&blob), 1);
    ASSERT_NE(params.instance, nullptr);
    EXPECT_EQ(params.instance->size, 236);
    EXPECT_STREQ(params.instance->formatId, "575CE120-C7B3-11d0-AA07-000094753D70");
    // A new instance has its size and format id but no picture dimensions yet; those of the record
    // are not carried over.
    EXPECT_EQ(params.instance->width, 0);
    EXPECT_EQ(params.instance->imageSize, 0);
    // The copy has to be a block of its own, because closing releases it while the host's blob
    // still belongs to the host.
    EXPECT_NE(params.record.settingsCopy, static_cast<const void*>(params.hostBlob.data()));
    EXPECT_EQ(params.Copy(), blob);
    EXPECT_EQ(AVFILE_AboutEffect(params.instance), 1);
    EXPECT_EQ(AVFILE_AboutEffect(nullptr), 0);

    // Called directly to check its answer. The instance is passed by value, so the entry cannot
    // null the caller's pointer; the test does that itself, or the destructor would close the same
    // instance twice.
    EXPECT_EQ(AVFILE_CloseEffect(params.instance, 0, &params.record), 1);
    params.instance = nullptr;
    EXPECT_EQ(params.record.settingsCopy, nullptr);

    // Without a host blob the copy slot is left alone.
    Razor4Params bare;
    // Any recognisable non-null address will do; it shows whether an open without a blob writes to
    // the slot.
    int marker = 0;
    bare.record.settingsCopy = &marker;
    ASSERT_EQ(bare.Open(), 1);
    EXPECT_EQ(bare.record.settingsCopy, &marker);
    // Nulled so that the destructor's close is not handed the address of a local variable to free.
    bare.record.settingsCopy = nullptr;
}

// An instance or a settings copy that cannot be made is a failed open, never a null instance
// answered as success.
static void ExpectOpenFailsForSettingsSize(int32_t size)
{
    SCOPED_TRACE(size);
    Razor4Params params;
    // One address serves three purposes: it must survive in settingsCopy, it makes hostSettings
    // non-null, and it gives instance a non-null start so that the null seen afterwards must come
    // from the failed open.
    int marker = 0;
    params.record.settingsCopy = &marker;
    params.record.hostSettings = &marker;
    // Just the few bytes of marker lie behind hostSettings, so the open has to fail before it
    // copies from there.
    params.record.hostSettingsSize = size;
    params.instance = reinterpret_cast<razor4::FormatRecord*>(&marker);
    EXPECT_EQ(AVFILE_OpenEffect(&params.instance, 0, &params.record), 0);
    EXPECT_EQ(params.instance, nullptr);
    EXPECT_EQ(params.record.settingsCopy, &marker);
    params.record.settingsCopy = nullptr;
}

TEST(Razor4EntryTest, OpenThatCannotAllocateFails)
{
    // 0x7FFFFFF0 is 2,147,483,632 bytes. The test rests on that allocation being refused, so it
    // cannot run where a block of this size can be had.
    SKIP_WHERE_HUGE_BLOCKS_FIT();
    ExpectOpenFailsForSettingsSize(0x7FFFFFF0);
}

TEST(Razor4EntryTest, OpenWithANegativeSettingsSizeFails)
{
    // The size has to be judged as a signed number: -5 turned into an unsigned size would become
    // an enormous one.
    ExpectOpenFailsForSettingsSize(-5);
    EXPECT_EQ(AVFILE_OpenEffect(nullptr, 0, nullptr), 0);
}

TEST(Razor4EntryTest, SavingSetupReplacesTheEngineCopy)
{
    EditorDouble editor;
    PassLogCatalogue catalogue;
    Razor4Params params;
    const Bytes blob = RecordingBlob();
    ASSERT_EQ(params.Open(&blob), 1);
    // The record is given the child window, but the editor must receive the top-level one, so the
    // entry has to climb from the child to its outermost parent.
    HWND top = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    params.record.window = child;

    // Discarding comes first: the answer is 0 and both the address and the bytes of the engine's
    // copy stay the same. The saved case below then starts from that same block.
    editor.save = false;
    const void* before = params.record.settingsCopy;
    EXPECT_EQ(params.Setup(), 0);
    EXPECT_EQ(params.record.settingsCopy, before);
    EXPECT_EQ(params.Copy(), blob);
    EXPECT_EQ(editor.parent, top);

    editor.save = true;
    EXPECT_EQ(params.Setup(), 1);
    // The new block has to be allocated before the old one is released; the other way round, the
    // allocator could hand back the same address.
    EXPECT_NE(params.record.settingsCopy, before);  // a new block, the old one freed
    const Bytes saved = params.Copy();
    ASSERT_GT(saved.size(), 2u);
    EXPECT_EQ(saved[0], 0x00);
    EXPECT_EQ(saved[1], 0x0E);
    EXPECT_EQ(editor.runs, 2);

    // A null instance or record is turned away before the editor opens, which is why the run count
    // stays at 2.
    EXPECT_EQ(AVFILE_SetupEffectParamsVideo(nullptr, 1, &params.record), 0);
    EXPECT_EQ(AVFILE_SetupEffectParamsVideo(params.instance, 1, nullptr), 0);
    EXPECT_EQ(editor.runs, 2);
    // Child first, since destroying the parent would also destroy the child and leave its handle
    // stale for the second call.
    DestroyWindow(child);
    DestroyWindow(top);
}

// Memory running out while the effect is read: one out-of-memory box (with its sound), not saved,
// and the engine's copy of the settings stays as it was.
TEST(Razor4EntryTest, SetupThatFailsShowsOneBoxAndSavesNothing)
{
    EditorDouble editor;
    PassLogCatalogue catalogue;
    Razor4Params params;
    const Bytes blob = RecordingBlob();
    ASSERT_EQ(params.Open(&blob), 1);
    // Armed after the open has succeeded, so the failure falls in the set-up's own reading of the
    // blob.
    PassLogFilter::throwOnCreate = true;
    // Has to exist before the call: a message box is modal and would hold up the test until it was
    // answered.
    MessageBoxWatcher boxes("", IDOK);
    EXPECT_EQ(params.Setup(), 0);
    EXPECT_EQ(editor.runs, 0);
    EXPECT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.LastText(), "Memory Allocation Failed!!!");
    EXPECT_EQ(params.Copy(), blob);
}

// A set-up that arrives while the editor runs is refused and reports nothing saved.
TEST(Razor4EntryTest, ReentrantSetupIsRefusedAsNotSaved)
{
    EditorDouble editor;
    Razor4Params params;
    ASSERT_EQ(params.Open(), 1);
    // Starts at -1 so that a callback that did not run cannot pass for the refusal, which is 0.
    int32_t inner = -1;
    // Calls set-up again on the same record from inside the running editor. The inner call must
    // answer 0 without starting a second editor, while the outer one still saves and answers 1.
    editor.during = [&] { inner = params.Setup(); };
    EXPECT_EQ(params.Setup(), 1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(editor.runs, 1);
    // The guard is down again afterwards.
    editor.during = nullptr;
    editor.save = false;
    EXPECT_EQ(params.Setup(), 0);
    // Discarding and being refused both answer 0, so the second run is what proves that the editor
    // opened again.
    EXPECT_EQ(editor.runs, 2);
}

TEST(Razor4EntryTest, ExecutePassesFollowFlagsAndIni)
{
    PassLogCatalogue catalogue;
    const Bytes blob = RecordingBlob();
    // A pass is a frame and a field, with field 0 for the whole picture. Fields double the time
    // line: frame 4 becomes 8 and then 9. They are switched on by kFlagFields or by ForceFields
    // "1". Field 2 goes first unless exactly one of kFlagFieldOrder and ReverseTemporal is set;
    // with both set the two cancel out. Without fields, ReverseTemporal has no effect.
    const struct {
        uint32_t flags;
        const char* force;
        const char* reverse;
        std::vector<std::pair<int32_t, int>> passes;
    } cases[] = {
        {0, nullptr, nullptr, {{4, 0}}},
        {0, "1", nullptr, {{8, 2}, {9, 1}}},
        {0, "0", "1", {{4, 0}}},
        {razor4::kFlagFields, nullptr, nullptr, {{8, 2}, {9, 1}}},
        {razor4::kFlagFields | razor4::kFlagFieldOrder, nullptr, nullptr, {{8, 1}, {9, 2}}},
        {razor4::kFlagFields, nullptr, "1", {{8, 1}, {9, 2}}},
        {razor4::kFlagFields | razor4::kFlagFieldOrder, nullptr, "1", {{8, 2}, {9, 1}}},
        {razor4::kFlagFieldOrder, "1", nullptr, {{8, 1}, {9, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << (c.force ? c.force : "-") << " " << (c.reverse ? c.reverse : "-"));
        FieldRenderingIni ini;
        if (c.force)
            ini.Set("ForceFields", c.force);
        if (c.reverse)
            ini.Set("ReverseTemporal", c.reverse);
        // The log is static and would otherwise still hold the passes of the case before.
        PassLogFilter::passes.clear();
        Razor4Params params;
        ASSERT_EQ(params.Open(&blob), 1);
        params.record.flags = c.flags;
        EXPECT_EQ(params.Execute(), 1);
        EXPECT_EQ(LoggedPasses(), c.passes);
        const bool fields = c.passes.size() == 2;
        // Execute leaves the record at the last pass instead of restoring it: frame 9 of 60 after
        // fields, 4 of 30 after a whole picture.
        EXPECT_EQ(params.record.currentFrame, fields ? 9 : 4);
        EXPECT_EQ(params.record.frameCount, fields ? 60 : 30);
        // A field pass clears its own rows alone, so a fully black output means that both fields
        // were drawn.
        EXPECT_TRUE(params.output.AllAre(0xFF000000u));
    }
}

TEST(Razor4EntryTest, FailingFirstFieldSkipsTheSecond)
{
    FieldRenderingIni ini;
    ini.Set("ForceFields", "1");
    const Bytes blob = RefusedBlob();
    // Eight rows give four to each field.
    Razor4Params params(6, 8);
    ASSERT_EQ(params.Open(&blob), 1);
    EXPECT_EQ(params.Execute(), 0);
    // 4 doubled is 8; a second field would have moved it on to 9. The doubled count of 60 stays in
    // the record after the failure.
    EXPECT_EQ(params.record.currentFrame, 8);
    EXPECT_EQ(params.record.frameCount, 60);
    // The failing pass had already cleared its own rows to black, so the rows still holding their
    // old content belong to the field that was skipped.
    for (int y = 0; y < 8; ++y) {
        if (y & 1)  // field 2 first: picture rows 1, 3, 5 ...
            EXPECT_TRUE(params.output.RowIs(y, 0xFF000000u)) << y;
        else
            EXPECT_TRUE(params.output.RowKept(y)) << y;
    }
}

// When the render mutex cannot be waited for, nothing renders.
TEST(Razor4EntryTest, FailedRenderMutexWaitRendersNothing)
{
    PassLogCatalogue catalogue;
    const Bytes blob = RecordingBlob();
    // Lets one creation fail, namely that of the mutex on the next line. The setting goes back to
    // 0 at once so that later objects are created normally.
    SetSyncCreationFailuresForTest(1);
    XSyncMutex broken;
    SetSyncCreationFailuresForTest(0);
    ASSERT_FALSE(broken.IsValid());
    XSyncObj* previous = Razor4Host::ReplaceRenderMutexForTest(&broken);
    Razor4Params params;
    ASSERT_EQ(params.Open(&blob), 1);
    params.record.flags = razor4::kFlagFields;
    EXPECT_EQ(params.Execute(), 0);
    // The host uses the mutex through a pointer, so the former one must be back before broken goes
    // out of scope and before the second execute below.
    Razor4Host::ReplaceRenderMutexForTest(previous);
    EXPECT_TRUE(PassLogFilter::passes.empty());
    // Frame and count are not doubled, although fields were asked for: the wait comes before the
    // record is changed.
    EXPECT_EQ(params.record.currentFrame, 4);
    EXPECT_EQ(params.record.frameCount, 30);
    EXPECT_TRUE(params.output.AllAre(FrameBuffer::kMarker));

    // The same record renders both fields once the mutex works, so the failed attempt left nothing
    // behind that blocks a retry.
    EXPECT_EQ(params.Execute(), 1);
    EXPECT_EQ(PassLogFilter::passes.size(), 2u);
}

TEST(Razor4EntryTest, MalformedExecuteRecordsFailWithoutRendering)
{
    PassLogCatalogue catalogue;
    const Bytes blob = RecordingBlob();
    // Each entry spoils one thing in a record that would otherwise render. The trace number is the
    // index here, so 3 is the width of 9000 and 6 the second source's format with no height.
    const std::function<void(Razor4Params&)> damages[] = {
        [](Razor4Params& p) { p.record.output = nullptr; },
        [](Razor4Params& p) { p.record.outputWidth = 0; },
        [](Razor4Params& p) { p.record.outputHeight = 0x8000; },
        [](Razor4Params& p) { p.record.outputWidth = 9000; },
        [](Razor4Params& p) { p.record.sourceCount = 201; },
        [](Razor4Params& p) { p.record.sourceFormats = nullptr; },
        [](Razor4Params& p) { p.formats[1].height = 0; },
    };
    int n = 0;
    for (const auto& damage : damages) {
        SCOPED_TRACE(n++);
        Razor4Params params;
        ASSERT_EQ(params.Open(&blob), 1);
        // Applied after the open, so the 0 that follows comes from execute.
        damage(params);
        EXPECT_EQ(params.Execute(), 0);
        EXPECT_TRUE(PassLogFilter::passes.empty());
        EXPECT_EQ(params.record.currentFrame, 4);
    }
    Razor4Params params;
    ASSERT_EQ(params.Open(&blob), 1);
    EXPECT_EQ(AVFILE_ExecuteEffectVideo(params.instance, 1, nullptr), 0);
    EXPECT_EQ(AVFILE_ExecuteEffectVideo(nullptr, 1, &params.record), 0);
    EXPECT_TRUE(PassLogFilter::passes.empty());
}

TEST(Razor4EntryTest, SourceWithoutPixelsGetsABlankImageOfTheOutputSize)
{
    Razor4Params params(8, 6, 3);
    ASSERT_EQ(params.Open(), 1);
    params.record.sources[1] = nullptr;
    params.record.sourceFormats = nullptr;  // not needed when no source has pixels
    params.record.sources[0] = nullptr;
    params.record.sources[2] = nullptr;
    {
        // Built directly so that GetSourceFrame can be called by itself; the enclosing block ends
        // this host before Execute runs on the same record.
        Razor4Host host(Razor4Host::kRenderCall, params.instance, 1, &params.record, 0);
        PixWorld image;
        host.GetSourceFrame(1, image);
        EXPECT_TRUE(image.HasPixels());
        EXPECT_EQ(image.Width(), 8);
        EXPECT_EQ(image.Height(), 6);
        host.GetSourceFrame(9, image);  // clamped to the last source
        EXPECT_TRUE(image.HasPixels());
        EXPECT_EQ(host.GetSourceCount(), 3);
    }
    // Succeeds with null source formats, which the malformed-record test sees refused: there the
    // sources have pixels to describe.
    EXPECT_EQ(params.Execute(), 1);
}

TEST(Razor4EntryTest, FetchFillsTheRequestBlock)
{
    // Static because the callback is a plain function pointer: a lambda converts to one only
    // without captures, and static locals can be used without capturing them.
    static razor4::FrameRequest seen;
    static razor4::FormatRecord* seenInstance;
    static int32_t seenKind;
    static int calls;
    // Statics keep their values if the test is repeated in one process, so the count is reset
    // here.
    calls = 0;
    Razor4Params params;
    ASSERT_EQ(params.Open(), 1);
    // With 10 frames, a request for frame 30 is clamped to 9, and the start of 100 makes it 109.
    // Source 5 is clamped to 1, the last of two.
    params.record.startTimeCode = 100;
    params.record.frameCount = 10;
    {
        Razor4Host host(Razor4Host::kRenderCall, params.instance, 7, &params.record, 0);
        EXPECT_FALSE(host.CanFetchFrames());
        // The sides run top, left, bottom, right: 3 rows of 4 pixels, hence 16 bytes a row and 48
        // in total.
        const Rect bounds = {0, 0, 3, 4};
        PixWorld image(&bounds);
        host.FetchFrameAt(3, 0, image);  // no callback: nothing happens
        // Set after the host was built; the host sees it because it reads the callback from the
        // record when asked.
        params.record.fetchFrame = [](razor4::FormatRecord* instance, int32_t kind, razor4::FrameRequest* request) -> int32_t {
            ++calls;
            seen = *request;
            seenInstance = instance;
            seenKind = kind;
            return 1;
        };
        EXPECT_TRUE(host.CanFetchFrames());
        host.FetchFrameAt(30, 5, image);
        ASSERT_EQ(calls, 1);
        EXPECT_EQ(seenInstance, params.instance);
        EXPECT_EQ(seenKind, 7);
        EXPECT_EQ(seen.size, int32_t(sizeof(razor4::FrameRequest)));  // 496 in the host's 32-bit layout
        EXPECT_EQ(seen.source, 1);
        EXPECT_EQ(seen.frame, 109);
        EXPECT_EQ(seen.zero, 0);
        EXPECT_EQ(seen.pixels, static_cast<void*>(image.pixels));
        EXPECT_EQ(seen.byteCount, 16 * 3);
        EXPECT_EQ(seen.format.size, 236);
        EXPECT_EQ(seen.format.width, 4);
        EXPECT_EQ(seen.format.height, 3);
        EXPECT_EQ(seen.format.imageSize, 48);
        EXPECT_STREQ(seen.format.formatId, "575CE120-C7B3-11d0-AA07-000094753D70");
    }
}

TEST(Razor4EntryTest, FramesAreShownThroughTheHostModulesExports)
{
    Razor4Params params(8, 6);
    ASSERT_EQ(params.Open(), 1);
    // A null name yields the module of the running program, where the exports at the top of this
    // file are found.
    params.record.hostModule = GetModuleHandleA(nullptr);
    int context = 0;
    params.record.hostContext = &context;
    Razor4Host host(Razor4Host::kSetupCall, params.instance, 1, &params.record, 0);
    const Rect bounds = {0, 0, 3, 4};
    PixWorld frame(&bounds);
    // One solid colour, so enlarging the 4 by 3 frame to the 8 by 6 output has a known result for
    // every pixel.
    frame.FillRect(bounds, 0xFF336699u);

    gPlaylistAnswer = 1;
    gPlaylistBusy = 1;
    gReleaseCalls = gDisplayCalls = 0;
    EXPECT_FALSE(host.CanShowFrame());
    EXPECT_FALSE(host.ShowFrame(frame));
    // CanShowFrame and ShowFrame each ask for the playlist and each release what they got, even
    // when the answer is busy.
    EXPECT_EQ(gReleaseCalls, 2);
    EXPECT_EQ(gDisplayCalls, 0);

    gPlaylistBusy = 0;
    EXPECT_TRUE(host.CanShowFrame());
    gPlaylistAnswer = 0;  // no playlist answer: nothing stands in the way
    gPlaylistBusy = 1;
    EXPECT_TRUE(host.CanShowFrame());
    EXPECT_TRUE(host.ShowFrame(frame));
    ASSERT_EQ(gDisplayCalls, 1);
    EXPECT_EQ(gShown.size, int32_t(sizeof(razor4::DisplayBlock)));  // 280 in the host's 32-bit layout
    EXPECT_EQ(gShown.format.size, 236);
    // The display block has the record's output size, not the 4 by 3 of the frame passed in.
    EXPECT_EQ(gShown.format.width, 8);
    EXPECT_EQ(gShown.format.height, 6);
    EXPECT_EQ(gShown.format.imageSize, 8 * 4 * 6);
    EXPECT_STREQ(gShown.format.formatId, "575CE120-C7B3-11d0-AA07-000094753D70");
    ASSERT_EQ(gShownPixels.size(), 48u);
    for (uint32_t p : gShownPixels)
        ASSERT_EQ(p, 0xFF336699u);

    params.record.hostContext = nullptr;
    EXPECT_FALSE(host.CanShowFrame());
    EXPECT_FALSE(host.ShowFrame(frame));
    // The export counts a call even for a null context, so an unchanged count means the host
    // stopped before calling it.
    EXPECT_EQ(gDisplayCalls, 1);
}

// Without a record, the specs fall back to 640 by 480 at 29.97 frames a second, kind 2 still means
// one source, and the window and display queries answer null and false.
TEST(Razor4EntryTest, VideoSpecsWithoutARecordAreTheDefaults)
{
    Razor4Host host(Razor4Host::kSetupCall, nullptr, 2, nullptr, 0);
    int32_t width = 0, height = 0;
    float rate = 0;
    EXPECT_TRUE(host.GetVideoSpecs(&width, &height, &rate));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(rate, float(2997) / float(100));
    EXPECT_EQ(host.GetSourceCount(), 1);
    EXPECT_EQ(host.GetParentWindow(), nullptr);
    EXPECT_FALSE(host.CanShowFrame());
}
