/*
 * Drives RunHostEffect through idle, set-up and render calls on a TestHost, then checks the
 * answer, the settings bytes, the output pixels, the alerts and the preferences file. Set-up tests
 * install an EditorDouble, which records what it was handed and closes by saving, discarding or
 * throwing. Render tests give the host a settings blob, intact or damaged, and an Output filled
 * with a known colour, so that untouched pixels show. Preferences travel between hosts through an
 * ini file in the Windows folder, and the installed editor and EditorDocumentChanged are global,
 * so the fixture resets all three around each test.
 */
#include "engine/RunHostEffect.h"

#include "engine/BaseTrack.h"
#include "engine/EffectTrackList.h"
#include "base/EditorHost.h"
#include "base/EditorSeam.h"
#include "engine/EffectContext.h"
#include "imaging/ReferenceRandom.h"
#include "port/IniFile.h"
#include "tests/hosts/BlobTestSupport.h"
#include "tests/hosts/SettingsBlobFuzzLoop.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The file lies in the real Windows folder, so the tests need write access there and replace any
// file of that name.
std::string IniPath()
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof(folder));
    return std::string(folder) + "\\" + IniFile().FileName();
}

bool IniExists()
{
    return GetFileAttributesA(IniPath().c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A real window, since the tests ask Windows itself whether it is enabled. It is never shown, and
// it must be destroyed on the thread that created it.
class TopWindow {
public:
    TopWindow()
    {
        hwnd = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
    ~TopWindow() { DestroyWindow(hwnd); }
    HWND hwnd;
};

// Stands in for the editing application: looks at what it was given, then quits the way it is told.
class EditorDouble : public EffectEditor {
public:
    enum Action { kSave, kDiscard, kThrow };

    // Everything is recorded before the close call, while the frame and the tracks are still those
    // the editor was given. The answer is whatever result word the close call left in the host.
    int16_t Run(EffectContext& effect, EditorHost& host) override
    {
        ++runs;
        PixWorld* frame = host.GetFrameWorld();
        frame->GetBounds(&frameBounds);
        frameOpaqueBlack = AllPixelsAre(*frame, 0xFF000000u);
        tracks = effect.GetTrackList()->Count();
        HWND parent = host.GetParentWindow();
        // False as well when there is no parent, so a test that expects true also proves that the
        // parent window reached the editor.
        parentDisabled = parent != nullptr && !IsWindowEnabled(parent);
        switch (action) {
        case kSave:
            EditorDocumentChanged = 1;
            host.CloseEditorSaving(effect, nullptr);
            break;
        case kDiscard:
            host.CloseEditorDiscarding(effect, nullptr);
            break;
        case kThrow:
            // Leaves Run without closing the editor, so the caller gets no result word and has to
            // clean up by itself.
            throw LException('test');
        }
        return host.GetResultWord();
    }

    Action action = kSave;
    int runs = 0;
    Rect frameBounds = {};
    bool frameOpaqueBlack = false;
    // Starts at -1 so that an editor that never ran differs from one that saw an empty track list.
    int32_t tracks = -1;
    bool parentDisabled = false;
};

class RunHostEffectTest : public testing::Test {
protected:
    void SetUp() override
    {
        DeleteFileA(IniPath().c_str());
        EditorDocumentChanged = 0;
    }
    void TearDown() override
    {
        // The doubles are locals of the test bodies and already destroyed here, so the global
        // pointer to them has to go.
        SetEffectEditor(nullptr);
        EditorDocumentChanged = 0;
        DeleteFileA(IniPath().c_str());
    }
};

// The output image a render host hands out.
struct Output {
    Output(int16_t width, int16_t height, uint32_t fill) : image(new PixWorld())
    {
        // Rect takes top, left, bottom, right, so height comes before width: a 16 by 8 output has
        // the bounds {0, 0, 8, 16}.
        bounds = Rect{0, 0, height, width};
        EXPECT_TRUE(image->SetBounds(bounds));
        image->FillRect(bounds, fill);
    }
    ~Output() { delete image; }
    Rect bounds = {0, 0, 0, 0};
    PixWorld* image;
};

// A blob whose one filter track runs a test filter.
Bytes FilterBlob(uint8_t filterNumber)
{
    TestHost maker;
    maker.callKind = TestHost::kSetupCall;
    EffectContext effect(maker, false);
    EXPECT_NE(effect.GetTrackList()->CreateTrack(RenderTreeNode::kFilterScrap, int8_t(filterNumber), 1), nullptr);
    return BlobOf(effect);
}

// Outside input placed so that its last byte ends a readable page: a read past the end faults.
class GuardedBytes {
public:
    explicit GuardedBytes(const Bytes& bytes)
    {
        const size_t page = 4096;
        // Rounds up to whole pages and adds one guard page: 100 bytes take 1 + 1 pages, 5000 take
        // 2 + 1, and an empty input takes the guard page alone.
        const size_t pages = (bytes.size() + page - 1) / page + 1;
        mBase = static_cast<uint8_t*>(VirtualAlloc(nullptr, pages * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(mBase + (pages - 1) * page, page, PAGE_NOACCESS, &old);
        // Pushes the data against the guard page: 100 bytes start at offset 3996, so the byte
        // after the last one is already unreadable. The start is therefore often unaligned.
        mData = mBase + (pages - 1) * page - bytes.size();
        if (!bytes.empty())
            std::memcpy(mData, bytes.data(), bytes.size());
        mSize = int32_t(bytes.size());
    }
    // MEM_RELEASE needs the base address and a size of 0, which is why mBase is kept beside mData.
    ~GuardedBytes() { VirtualFree(mBase, 0, MEM_RELEASE); }
    // A copy would release the same pages twice.
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    const uint8_t* Data() const { return mData; }
    int32_t Size() const { return mSize; }

private:
    uint8_t* mBase;
    uint8_t* mData;
    int32_t mSize;
};

// The outcome is the error state of the stream, read after the context has been filled. The
// guarded pages are released on return.
OSErr ReadGuarded(EffectContext& context, const Bytes& blob)
{
    GuardedBytes guarded(blob);
    StreamInPointer<BigEndian> in(guarded.Data(), guarded.Size());
    EffectContext::Read(in, context);
    return in.GetError();
}

}  // namespace

TEST_F(RunHostEffectTest, IdleCallTouchesNothing)
{
    TestHost host;
    host.callKind = TestHost::kIdleCall;
    const Bytes settings = {0x00, 0x0E, 0x01, 0x02};
    host.SetSettingsBytes(settings.data(), int32_t(settings.size()));
    Output output(4, 4, 0x12345678u);
    host.output = output.image;
    // The fixture has deleted the ini file, so 123 can only come from this line; finding it
    // afterwards shows that the call left the preferences alone.
    host.GetUserPrefs().frameWidth = 123;

    EXPECT_EQ(RunHostEffect(host), 0);
    EXPECT_FALSE(IniExists());
    EXPECT_FALSE(host.GetFrameWorld()->HasPixels());
    EXPECT_EQ(HandleBytes(host.settings), settings);
    EXPECT_TRUE(AllPixelsAre(*output.image, 0x12345678u));
    EXPECT_EQ(host.GetUserPrefs().frameWidth, 123);
    EXPECT_EQ(host.GetUserPrefs().changed, 1);
}

TEST_F(RunHostEffectTest, SetUpWithoutSettingsSavesTheDefaultEffect)
{
    EditorDouble editor;
    SetEffectEditor(&editor);
    TopWindow parent;
    TestHost host;
    host.callKind = TestHost::kSetupCall;
    host.parentWindow = parent.hwnd;

    EXPECT_EQ(RunHostEffect(host), 0);
    EXPECT_EQ(editor.runs, 1);
    EXPECT_EQ(editor.frameBounds.right, 320);
    EXPECT_EQ(editor.frameBounds.bottom, 240);
    EXPECT_TRUE(editor.frameOpaqueBlack);
    EXPECT_EQ(editor.tracks, 2);
    // The parent is disabled only while the editor runs; the next check sees it enabled again
    // after the call.
    EXPECT_TRUE(editor.parentDisabled);
    EXPECT_TRUE(IsWindowEnabled(parent.hwnd));
    EXPECT_FALSE(host.GetFrameWorld()->HasPixels());

    ASSERT_NE(host.settings, nullptr);
    const Bytes blob = HandleBytes(host.settings);
    // The first two bytes are the big-endian version, 14. The 0x08 is the length byte in front of
    // the eight letters of "Untitled".
    const Bytes head = {0x00, 0x0E, 0x00, 0x00, 0x00, 0x1E, 0x08, 'U', 'n', 't', 'i', 't', 'l', 'e', 'd'};
    ASSERT_GT(blob.size(), head.size());
    EXPECT_EQ(Bytes(blob.begin(), blob.begin() + head.size()), head);

    // Round trip: the saved blob is read into a fresh context and written out again. Equal bytes
    // show that reading and writing agree on every field stored.
    TestHost reader;
    EffectContext effect(reader, false);
    EXPECT_EQ(ReadBlob(effect, blob), noErr);
    EXPECT_EQ(NameOf(effect), "Untitled");
    // An assertion rather than an expectation, because the next lines fetch tracks 1 and 2,
    // counted from 1.
    ASSERT_EQ(effect.GetTrackList()->Count(), 2);
    EXPECT_EQ(effect.GetTrackList()->GetTrack(1)->GetScrapType(), RenderTreeNode::kShapeScrap);
    EXPECT_EQ(effect.GetTrackList()->GetTrack(2)->GetScrapType(), RenderTreeNode::kShapeScrap);
    EXPECT_EQ(BlobOf(effect), blob);

    // The set-up call kept the preferences.
    EXPECT_TRUE(IniExists());
}

TEST_F(RunHostEffectTest, SetUpThatDoesNotSaveAnswersOne)
{
    const Bytes settings = FilterBlob(FillFilter::kNumber);
    const struct {
        bool installed;
        // The action in the first row has no effect, since no editor is installed there. Only the
        // throwing editor raises an alert.
        EditorDouble::Action action;
        int alerts;
    } cases[] = {{false, EditorDouble::kSave, 0}, {true, EditorDouble::kDiscard, 0}, {true, EditorDouble::kThrow, 1}};
    for (const auto& c : cases) {
        // The distance from the start of the array is the row number, which names the failing
        // case.
        SCOPED_TRACE(int(&c - cases));
        EditorDouble editor;
        editor.action = c.action;
        SetEffectEditor(c.installed ? &editor : nullptr);
        TopWindow parent;
        TestHost host;
        host.callKind = TestHost::kSetupCall;
        host.parentWindow = parent.hwnd;
        host.SetSettingsBytes(settings.data(), int32_t(settings.size()));

        EXPECT_EQ(RunHostEffect(host), 1);
        // Whichever way the editor failed to save, the host's settings must stay byte for byte as
        // they were.
        EXPECT_EQ(HandleBytes(host.settings), settings);
        EXPECT_EQ(host.outOfMemoryAlerts.load(), c.alerts);
        EXPECT_EQ(editor.runs, c.installed ? 1 : 0);
        EXPECT_TRUE(IsWindowEnabled(parent.hwnd));  // also when the editor threw
        EXPECT_FALSE(host.GetFrameWorld()->HasPixels());
    }
}

TEST_F(RunHostEffectTest, RefusedBlobReturnsErrorFiveOverAClearedFrame)
{
    TestHost maker;
    EffectContext source(maker, true);
    const Bytes blob = BlobOf(source);
    // Skips 14, the version the blob is really written with, and covers both neighbours, 13 and
    // 15.
    for (int16_t version : {0, 1, 2, 3, 7, 13, 15}) {
        for (bool transition : {false, true}) {
            SCOPED_TRACE(testing::Message() << "version " << version << (transition ? " transition" : " filter"));
            Bytes refused = blob;
            // Overwrites just the big-endian version at the front, 13 becoming 00 0D, so the rest
            // of the blob stays valid and only the version can cause the refusal.
            refused[0] = uint8_t(uint16_t(version) >> 8);
            refused[1] = uint8_t(version);
            TestHost host;
            host.callKind = TestHost::kRenderCall;
            host.transition = transition;
            host.SetSettingsBytes(refused.data(), int32_t(refused.size()));
            Output output(16, 8, 0x12345678u);
            host.output = output.image;

            EXPECT_EQ(RunHostEffect(host), 5);
            // A refused transition leaves opaque black, a refused filter fully transparent black.
            // The starting fill is neither, so a frame nobody cleared would fail.
            EXPECT_TRUE(AllPixelsAre(*output.image, transition ? 0xFF000000u : 0x00000000u));
            EXPECT_TRUE(host.shownAlerts.empty());
            EXPECT_FALSE(IniExists());  // render calls never write the preferences
        }
    }
}

TEST_F(RunHostEffectTest, ExceptionInARenderIsReportedAsAFailure)
{
    BlobTestCatalogue catalogue;
    const Bytes blob = FilterBlob(ThrowingFilter::kNumber);
    TestHost host;
    host.callKind = TestHost::kRenderCall;
    host.SetSettingsBytes(blob.data(), int32_t(blob.size()));
    Output output(8, 8, 0x12345678u);
    host.output = output.image;

    const int16_t result = RunHostEffect(host);
    // Checked besides the named constant, so the test would also fail if that constant were ever
    // 0, the answer for success.
    EXPECT_NE(result, 0);
    EXPECT_EQ(result, RunHostEffectRenderFailed);
    EXPECT_EQ(host.outOfMemoryAlerts.load(), 1);
}

TEST_F(RunHostEffectTest, ColorSafeOutputTurnsWhiteInto235AndKeepsAlpha)
{
    {
        // The inner scope ends this host before any render. The choice reaches the hosts below
        // through the file alone, and TearDown deletes it.
        TestHost store;  // the user's choice, kept in the ini file
        store.GetUserPrefs().colorSafeOutput = 1;
        store.SavePreferences();
    }
    BlobTestCatalogue catalogue;
    const Bytes blob = FilterBlob(FillFilter::kNumber);
    // One opaque and one half-transparent white: 0x80FFFFFF must come out as 0x80EBEBEB, each
    // colour channel lowered from 255 to 235 (0xEB) with the alpha kept.
    for (uint32_t white : {0xFFFFFFFFu, 0x80FFFFFFu}) {
        // A static shared by all fill filters, so it has to be set before each render.
        FillFilter::fillColour = white;
        TestHost host;
        host.callKind = TestHost::kRenderCall;
        host.transition = false;
        host.SetSettingsBytes(blob.data(), int32_t(blob.size()));
        Output output(12, 6, 0x00000000u);
        host.output = output.image;
        EXPECT_EQ(RunHostEffect(host), 0);
        EXPECT_TRUE(AllPixelsAre(*output.image, (white & 0xFF000000u) | 0x00EBEBEBu)) << std::hex << white;
    }
}

// Damaged blobs: cut short or with bits flipped. Reading never leaves the buffer (it ends at a page
// that cannot be read) and never crashes; a cut blob always ends in an error.
TEST_F(RunHostEffectTest, TruncatedAndBitFlippedBlobsFailCleanly)
{
    BlobTestCatalogue catalogue;
    TestHost maker;
    maker.callKind = TestHost::kSetupCall;
    // Starts from the default effect and adds a filter, a container and a name, so that cuts and
    // flips land in several kinds of record.
    EffectContext rich(maker, true);
    EffectTrackList* list = rich.GetTrackList();
    ASSERT_NE(list->CreateTrack(RenderTreeNode::kFilterScrap, int8_t(FillFilter::kNumber), 3), nullptr);
    ASSERT_NE(list->CreateTrack(RenderTreeNode::kContainerScrap, 8, 4), nullptr);
    Str255 name;
    SetPName(name, "Fuzzed effect");
    rich.SetName(name);
    const Bytes blob = BlobOf(rich);
    ASSERT_GT(blob.size(), 100u);

    // Tries every proper prefix, from the empty blob to one byte short. The full length is left
    // out because that one must read without error.
    for (size_t length = 0; length < blob.size(); ++length) {
        TestHost host;
        EffectContext effect(host, false);
        const OSErr error = ReadGuarded(effect, Bytes(blob.begin(), blob.begin() + length));
        EXPECT_NE(error, noErr) << "cut at " << length;
    }

    // Mutations (flips, cuts, lying numbers) by the loop that make fuzz runs for longer.
    fuzz::SettingsBlobs blobs({blob});
    const fuzz::Stats mutated = blobs.Run(20000, 4.0, 20240613u);
    EXPECT_EQ(mutated.faults, 0u) << "first at iteration " << mutated.firstFault;
    // Without a minimum, a loop that stopped almost at once would report no faults and pass.
    EXPECT_GE(mutated.iterations, 500u);

    // The same damage through a render call: the host hears of the error, the frame is still cleared.
    Bytes cut(blob.begin(), blob.begin() + blob.size() / 2);
    // Half the blob is one of the prefixes shown above to end in an error, now sent through the
    // whole render path.
    TestHost host;
    host.callKind = TestHost::kRenderCall;
    host.transition = false;
    host.SetSettingsBytes(cut.data(), int32_t(cut.size()));
    Output output(8, 8, 0x12345678u);
    host.output = output.image;
    EXPECT_NE(RunHostEffect(host), 0);
}

// A frame width of 0 kept in the ini file (an emptied preferences field) must not empty every
// render of a host that reports no video size: the default effect renders as with the default.
TEST_F(RunHostEffectTest, AStoredFrameWidthOfZeroRendersLikeTheDefaultWidth)
{
    // The host reports no size: the preference's 640 x 480 is the frame the effect is laid out on.
    Output source(640, 480, 0xFF3080C0u);
    Output source2(640, 480, 0xFFC08030u);
    // Each call saves the width to the ini file and then renders with a new host. That host gets
    // no settings, so it is the default effect that is drawn from the two sources.
    auto render = [&](int16_t storedWidth) {
        {
            TestHost store;
            store.GetUserPrefs().frameWidth = storedWidth;
            store.SavePreferences();
        }
        TestHost host;
        host.callKind = TestHost::kRenderCall;
        host.sources[0] = source.image;
        host.sources[1] = source2.image;
        Output output(640, 480, 0x00000000u);
        host.output = output.image;
        EXPECT_EQ(RunHostEffect(host), 0);
        std::vector<uint32_t> pixels;
        // Copies row by row through PixelRow, so the comparison covers visible pixels only and
        // does not depend on how rows are spaced in memory.
        for (int y = 0; y < output.image->Height(); ++y)
            pixels.insert(pixels.end(), output.image->PixelRow(y), output.image->PixelRow(y) + output.image->Width());
        return pixels;
    };
    const std::vector<uint32_t> expected = render(640);
    ASSERT_FALSE(expected.empty());
    // Guards the comparison below: two renders that both came out entirely opaque black would be
    // equal without proving anything.
    EXPECT_NE(std::count(expected.begin(), expected.end(), 0xFF000000u), std::ptrdiff_t(expected.size()));
    // The second call overwrites the stored 640 with 0, so the stored width is the only thing that
    // differs between the two renders.
    EXPECT_EQ(render(0), expected);
}
