// The keyframing program's entry called in this process: settings used in place and never written
// back, saving to settings files from the editor, renders, and records it must refuse.
#include "hosts/MotionistEntry.h"
#include "hosts/MotionistHost.h"
#include "tests/hostfamilies/HostFamilyTestSupport.h"
#include "tests/hostfamilies/StandInMotionistSettings.h"
#include "testhosts/MessageBoxWatcher.h"

#include <cstring>

namespace {

// One call the entry made to the installed file saver. RecordSave keeps these instead of writing a
// file, so a test can check how often saving happened and whether the user was to be asked.
struct SaveCall {
    bool ask;
    HWND owner;
};
// Shared by RecordSave and the tests. SetUp empties it, and a test that makes several calls clears
// it itself before counting again.
std::vector<SaveCall> gSaves;

void RecordSave(EffectContext&, HWND owner, bool ask)
{
    gSaves.push_back({ask, owner});
}

// An effect record with a destination frame of its own and the settings in an engine handle.
class EffectRecord {
public:
    // The starting pixel 0x12345678 differs from the fill colour used by the render tests, so a
    // frame nobody drew into can't pass for a rendered one. The record ends up pointing at this
    // object's own members, so the object must stay where it was built.
    EffectRecord(const Bytes& settings, int width = 16, int height = 12) : pixels(size_t(width) * height, 0x12345678u)
    {
        std::memset(&frame, 0, sizeof(frame));
        frame.right = width;
        frame.bottom = height;
        frame.rowBytes = width * 4;
        frame.bitsPerPixel = 32;
        frame.baseAddr = pixels.data();
        framePointer = &frame;
        std::memset(&record, 0, sizeof(record));
        record.destination = &framePointer;
        record.total = 30;
        // With empty settings both the handle and record.settings stay null, which lets a test
        // attach a block of its own.
        if (!settings.empty()) {
            handle = NewMemHandle(int32_t(settings.size()));
            std::memcpy(handle->data, settings.data(), settings.size());
            record.settings = reinterpret_cast<PrHandle>(handle);
        }
        recordPointer = &record;
    }
    // Frees only the handle made here, never whatever record.settings points at by then. A
    // settings block lent by a test stays with its owner.
    ~EffectRecord() { DisposeMemHandle(handle); }

    int32_t Call(int16_t selector) { return xMotionist(selector, &recordPointer); }
    bool FrameIs(uint32_t value) const
    {
        for (uint32_t p : pixels)
            if (p != value)
                return false;
        return true;
    }

    std::vector<uint32_t> pixels;
    PrFrameBufferRecord frame;
    PrFrameBufferRecord* framePointer;
    PrEffectRecord record;
    PrEffectRecord* recordPointer;
    Handle handle = nullptr;
};

class MotionistEntryTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallEngineServices();
        gSaves.clear();
        SetMotionistFileSaver(RecordSave);
    }
    void TearDown() override { SetMotionistFileSaver(nullptr); }
};

}  // namespace

TEST_F(MotionistEntryTest, SavingToAFileAnswersOneAndLeavesTheHostHandle)
{
    const Bytes settings = TestFilterBlob(0);
    EffectRecord r(settings);
    EditorDouble editor;
    bool standAlone = false, accepted = false;
    // Starts as a non-null value, so the later null check can pass only if the editor callback ran
    // and the host answered null.
    HWND parent = HWND(1);
    int32_t frames = 0;
    int16_t sources = 0;
    editor.look = [&](EffectContext&, EditorHost& host) {
        standAlone = host.IsStandAloneHost();
        parent = host.GetParentWindow();
        sources = host.GetSourceCount();
        accepted = host.SetDuration(0);
        // Read after SetDuration(0) was accepted: the count is still the record's total of 30, not
        // 0.
        frames = host.GetFrameCount();
    };
    EXPECT_EQ(r.Call(prSelectorSetup), 1);
    EXPECT_EQ(editor.runs, 1);
    ASSERT_EQ(gSaves.size(), 1u);
    EXPECT_FALSE(gSaves[0].ask);  // saved to the effect's file without asking
    // The record must still hold the very same handle with the same bytes, as the saved effect
    // goes to the saver alone.
    EXPECT_EQ(r.record.settings, reinterpret_cast<PrHandle>(r.handle));
    EXPECT_EQ(HandleBytes(r.handle), settings);
    EXPECT_TRUE(standAlone);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(sources, 2);
    EXPECT_TRUE(accepted);
    EXPECT_EQ(frames, 30);
}

TEST_F(MotionistEntryTest, QuittingAsksOnlyAboutAChangedEffect)
{
    EffectRecord r(TestFilterBlob(0));
    EditorDouble editor;
    editor.quit = EditorDouble::kAsk;
    struct Case {
        bool changed;
        int button;
        bool answer;
        size_t saves;
        int boxes;
    } cases[] = {
        {false, IDYES, true, 0, 0},
        {true, IDYES, true, 1, 1},
        {true, IDNO, true, 0, 1},
        {true, IDCANCEL, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.changed << " " << c.button);
        gSaves.clear();
        // Made afresh in each pass, so its count covers one call; c.button is the answer it gives
        // to the box.
        MessageBoxWatcher boxes("", c.button);
        editor.changed = c.changed;
        EXPECT_EQ(r.Call(prSelectorSetup), 1);
        // Cancel is the one answer that keeps the editor from closing, yet the entry still returns
        // 1.
        EXPECT_EQ(editor.closeAnswer, c.answer);
        EXPECT_EQ(gSaves.size(), c.saves);
        // Indexing an empty vector is undefined, so the flag is checked only where a save was
        // recorded.
        if (!gSaves.empty()) {
            EXPECT_TRUE(gSaves[0].ask);
        }
        EXPECT_EQ(boxes.Count(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(boxes.LastText(), "Would you like to save effect settings?");
        }
    }
    // Discarding saves nothing.
    gSaves.clear();
    // The last case left editor.changed true, so this discards an effect with real changes.
    editor.quit = EditorDouble::kDiscard;
    EXPECT_EQ(r.Call(prSelectorSetup), 1);
    EXPECT_TRUE(editor.closeAnswer);
    EXPECT_TRUE(gSaves.empty());
}

TEST_F(MotionistEntryTest, RendersIntoTheRecordsDestination)
{
    // Has to be installed before the call, since the blob names its filter by number and
    // FillFilter is known only while this object lives.
    BlobTestCatalogue catalogue;
    FillFilter::fillColour = 0xFF204080u;
    EffectRecord r(TestFilterBlob(FillFilter::kNumber));
    EXPECT_EQ(r.Call(prSelectorExecute), 0);
    EXPECT_TRUE(r.FrameIs(0xFF204080u));
    EXPECT_EQ(r.Call(prSelectorIdle), 0);
}

// Settings in the program's own block: read (through a copy) when the record states their size,
// and not at all when it does not. Either way nothing past the block is touched and the block
// stays as it was.
TEST_F(MotionistEntryTest, TheProgramsOwnSettingsBlockIsReadWhenItsSizeIsStated)
{
    BlobTestCatalogue catalogue;
    FillFilter::fillColour = 0xFF204080u;
    const Bytes saved = TestFilterBlob(FillFilter::kNumber);
    for (bool statesSize : {true, false}) {
        SCOPED_TRACE(statesSize);
        EffectRecord r(Bytes{});
        StandInMotionistSettings program(saved);
        program.Into(r.record, statesSize);
        EXPECT_EQ(r.Call(prSelectorExecute), 0);
        // With the size stated the fill covers all 192 pixels; with size 0 the frame must not come
        // out in that colour.
        EXPECT_EQ(r.FrameIs(0xFF204080u), statesSize);
        EXPECT_EQ(Bytes(program.Bytes(), program.Bytes() + saved.size()), saved);

        // A set-up shows the editor the saved effect too, and writes nothing into the block.
        EditorDouble editor;
        int32_t tracks = -1;
        editor.look = [&](EffectContext& effect, EditorHost&) { tracks = effect.GetTrackList()->Count(); };
        EXPECT_EQ(r.Call(prSelectorSetup), 1);
        // Without a stated size the track count is left unchecked.
        if (statesSize) {
            EXPECT_EQ(tracks, 1);
        }
        EXPECT_EQ(Bytes(program.Bytes(), program.Bytes() + saved.size()), saved);
    }
}

TEST_F(MotionistEntryTest, UnusableRecordsAnswerParamError)
{
    EXPECT_EQ(xMotionist(prSelectorExecute, nullptr), prResultParamError);
    EXPECT_EQ(xMotionist(prSelectorSetup, nullptr), prResultParamError);
    // A valid outer pointer to a null record, the second level at which the record can be absent.
    PrEffectRecord* none = nullptr;
    EXPECT_EQ(xMotionist(prSelectorExecute, &none), prResultParamError);
    EffectRecord r(TestFilterBlob(0));
    r.record.destination = nullptr;
    EXPECT_EQ(r.Call(prSelectorExecute), prResultParamError);
    // Idle needs no record, so null is no error here.
    EXPECT_EQ(xMotionist(prSelectorIdle, nullptr), 0);
}
