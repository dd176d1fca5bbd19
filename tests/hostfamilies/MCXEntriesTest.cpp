// The MCXpress entries called in this process: information record, user-data blobs and the flag
// that protects freshly edited settings, fields and field order, the cached source frames that
// serve the editor, and records the entries must refuse.
#include "hosts/MCXEntries.h"
#include "tests/hostfamilies/HostFamilyTestSupport.h"
#include "testhosts/MessageBoxWatcher.h"

#include <cstring>

namespace {

// The profile functions put a bare file name in the Windows folder, while DeleteFileA would look
// in the current folder. Deleting the same file therefore needs the full path.
std::string McxIniPath()
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, sizeof(folder));
    return std::string(folder) + "\\MCX.ini";
}

// A blob as the host keeps it: total size, then the bytes.
std::vector<uint8_t> HostBlob(const Bytes& settings)
{
    std::vector<uint8_t> blob(4 + settings.size());
    // The total counts its own 4 bytes, so three bytes of settings give a size word of 7.
    const int32_t total = int32_t(blob.size());
    std::memcpy(blob.data(), &total, 4);
    std::copy(settings.begin(), settings.end(), blob.begin() + 4);
    return blob;
}

// Points into the vector without copying, so the vector must outlive the use and must not be
// resized meanwhile.
const mcx::UserDataBlob* AsBlob(const std::vector<uint8_t>& bytes)
{
    return reinterpret_cast<const mcx::UserDataBlob*>(bytes.data());
}

// The settings the engine hands out now, without the size word and padding.
Bytes HandedOutSettings(int32_t* total = nullptr)
{
    // This is the same call a host makes, so it also counts as fetching: after a saving dialog it
    // ends the protection of the edited settings.
    const intptr_t address = PI_GetUserData();
    if (address == 0)
        return Bytes();
    const uint8_t* p = reinterpret_cast<const uint8_t*>(address);
    int32_t size = 0;
    std::memcpy(&size, p, 4);
    if (total != nullptr)
        *total = size;
    // Copies up to the stated total, so the padding zeros come along: settings 9, 8, 7 return as
    // 9, 8, 7, 0.
    return Bytes(p + 4, p + size);
}

// The entries keep context, settings, track and cached frames for the whole process. Each test
// therefore starts from a terminated engine in transition context with a 320 by 240 track of 30
// frames, and leaves no settings file behind.
class MCXEntriesTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallEngineServices();
        DeleteFileA(McxIniPath().c_str());
        PI_Terminate();
        PI_SetContext(mcx::kContextTransition);
        Track(320, 240, 30);
    }
    void TearDown() override
    {
        PI_Terminate();
        PI_SetContext(mcx::kContextTransition);
        DeleteFileA(McxIniPath().c_str());
    }

    static void Track(int16_t width, int16_t height, int32_t frames)
    {
        // The record takes the height before the width, the reverse of this helper's parameters.
        mcx::TrackRecord track = {frames, height, 0, width, 0};
        EXPECT_EQ(PI_AboutTrack(&track), 0);
    }

    // One render of frame `frame` over buffers of the track's size; answers PI_ComputeFrame.
    struct Frames {
        // The output starts with a value that no test expects, so a render that writes nothing
        // cannot pass for a correct one.
        Frames(int width, int height, uint32_t colour0, uint32_t colour1)
            : source0(size_t(width) * height, colour0), source1(size_t(width) * height, colour1),
              output(size_t(width) * height, 0x12345678u)
        {
        }
        int32_t Compute(int32_t frame, bool filter)
        {
            mcx::FrameRecord record = {{0, 0, 0}, frame};
            // A transition gets source, source, output. A filter has one source, so its output
            // moves up to the second place and the third stays null.
            void* list[3] = {source0.data(), filter ? output.data() : source1.data(), filter ? nullptr : output.data()};
            return PI_ComputeFrame(&record, list);
        }
        bool OutputIs(uint32_t value) const
        {
            for (uint32_t p : output)
                if (p != value)
                    return false;
            return true;
        }
        std::vector<uint32_t> source0, source1, output;
    };
};

}  // namespace

TEST_F(MCXEntriesTest, InformationRecordFollowsTheContext)
{
    struct Case {
        int32_t context;
        int32_t kind, id, field356;
        const char *category, *name;
    } cases[] = {
        {0, 2, 10703, 1, "Zelko FX", "Zelko Transition FX"},
        {1, 1, 10704, 0, "Filter", "Zelko Filter FX"},
        {2, 2, 10705, 0, "Filter", "Zelko Layered FX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.context);
        PI_SetContext(c.context);
        mcx::PluginInfo info;
        // Filled with a pattern that matches none of the expected values, so a field the entry
        // fails to write is noticed.
        std::memset(&info, 0xAB, sizeof(info));
        EXPECT_EQ(PI_AboutPlugin(&info), 0);
        EXPECT_EQ(info.interfaceVersion, 150);
        EXPECT_EQ(info.effectKind, c.kind);
        EXPECT_EQ(info.flag8, 0);
        EXPECT_EQ(info.flag9, 0);
        EXPECT_EQ(info.effectId, c.id);
        EXPECT_EQ(info.field16, 0);
        EXPECT_STREQ(info.category, c.category);
        EXPECT_STREQ(info.name, c.name);
        EXPECT_STREQ(info.description, "3D DVE Plug-ins for Digital Artists");
        EXPECT_EQ(info.field340, 0);
        EXPECT_EQ(info.field344, 1);
        EXPECT_EQ(info.field348, 1);
        EXPECT_EQ(info.field352[0] | info.field352[1] | info.field352[2], 0);
        EXPECT_EQ(info.field356, c.field356);
        EXPECT_EQ(info.field360, 0);
        EXPECT_EQ(info.field361, 1);
        // The size answer does not depend on the context.
        EXPECT_EQ(PI_GetSize(), 3);
    }
    // An unknown context leaves the context-dependent fields as they were.
    PI_SetContext(1);
    mcx::PluginInfo info;
    // Zeroed and then filled under the filter context. The call under context 5 must leave those
    // filter values in place while still answering 0.
    std::memset(&info, 0, sizeof(info));
    PI_AboutPlugin(&info);
    PI_SetContext(5);
    EXPECT_EQ(PI_AboutPlugin(&info), 0);
    EXPECT_EQ(info.effectKind, 1);
    EXPECT_EQ(info.effectId, 10704);
    EXPECT_STREQ(info.name, "Zelko Filter FX");
    EXPECT_EQ(PI_GetSize(), 3);
    EXPECT_EQ(PI_AboutPlugin(nullptr), 1);
}

TEST_F(MCXEntriesTest, SettingsAreHandedOutAsASizedZeroPaddedBlob)
{
    const Bytes five = {1, 2, 3, 4, 5};
    const std::vector<uint8_t> blob = HostBlob(five);
    EXPECT_EQ(PI_SetUserData(AsBlob(blob)), 0);
    const intptr_t address = PI_GetUserData();
    ASSERT_NE(address, 0);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(address);
    // The address handed out doubles as a global memory handle, as it does for fixed blocks, so
    // the system can tell its real size. That may exceed the 12 bytes in use.
    EXPECT_GE(GlobalSize(reinterpret_cast<HGLOBAL>(address)), SIZE_T(12));
    const uint8_t expected[12] = {12, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p, expected, 12), 0);
    // The host may hand the very block back; its padding is then part of the settings.
    EXPECT_EQ(PI_SetUserData(reinterpret_cast<const mcx::UserDataBlob*>(p)), 0);
    // Handing back the 12-byte block gives 8 bytes of settings, again 12 in total. The new total
    // is 16, not 12: at least one zero is always added, so a total that is already a multiple of 4
    // grows by 4.
    int32_t total = 0;
    EXPECT_EQ(HandedOutSettings(&total), Bytes({1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(total, 16);
    // Null takes the settings away.
    EXPECT_EQ(PI_SetUserData(nullptr), 0);
    EXPECT_EQ(PI_GetUserData(), 0);
}

TEST_F(MCXEntriesTest, BlobsThatLieAboutTheirSizeAreRefused)
{
    const std::vector<uint8_t> good = HostBlob({9, 8, 7});
    ASSERT_EQ(PI_SetUserData(AsBlob(good)), 0);
    // A global block of 8 bytes whose size word claims more.
    HGLOBAL small = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 8);
    ASSERT_NE(small, nullptr);
    // 0, 3 and -12 are too small to hold the size word. 4000 and INT32_MAX reach past the 8 bytes
    // really allocated.
    for (int32_t claimed : {0, 3, -12, 4000, INT32_MAX}) {
        SCOPED_TRACE(claimed);
        std::memcpy(small, &claimed, 4);
        EXPECT_EQ(PI_SetUserData(static_cast<const mcx::UserDataBlob*>(static_cast<void*>(small))), 1);
        // A refused blob leaves the earlier settings in force, here with their one padding byte.
        EXPECT_EQ(HandedOutSettings(), Bytes({9, 8, 7, 0}));
    }
    GlobalFree(small);
    // Exactly the size word: no settings.
    const std::vector<uint8_t> empty = HostBlob({});
    EXPECT_EQ(PI_SetUserData(AsBlob(empty)), 0);
    EXPECT_EQ(PI_GetUserData(), 0);
}

TEST_F(MCXEntriesTest, StaleHostSettingsDoNotOverwriteASavingDialog)
{
    const Bytes old = TestFilterBlob(0);
    const std::vector<uint8_t> oldBlob = HostBlob(old);
    ASSERT_EQ(PI_SetUserData(AsBlob(oldBlob)), 0);
    // Registers itself as the effect editor when constructed, so it has to exist before the dialog
    // is opened. Unless told otherwise it quits by saving.
    EditorDouble editor;
    editor.look = [](EffectContext& effect, EditorHost&) {
        Str255 name;
        SetPName(name, "Edited");
        effect.SetName(name);
    };
    EXPECT_EQ(PI_ShowDialog(nullptr, nullptr), 0);
    EXPECT_EQ(editor.runs, 1);
    // The host's old copy is ignored until it has fetched the new settings.
    EXPECT_EQ(PI_SetUserData(AsBlob(oldBlob)), 0);
    // The old copy sent just above was answered with 0 although it was ignored. This fetch returns
    // the edited settings and lifts the protection.
    const Bytes edited = HandedOutSettings();
    // The name starts at offset 6 with its length byte, so six letters end at offset 12 and at
    // least 13 bytes are needed.
    ASSERT_GE(edited.size(), size_t(13));
    EXPECT_EQ(edited[0], 0x00);
    EXPECT_EQ(edited[1], 0x0E);
    // The literal is split because a hexadecimal escape takes in every hex digit after it, and E
    // and d are both such digits.
    EXPECT_EQ(std::string(edited.begin() + 6, edited.begin() + 13), "\x06" "Edited");
    // Fetched: the host's settings are taken again.
    EXPECT_EQ(PI_SetUserData(AsBlob(oldBlob)), 0);
    Bytes back = HandedOutSettings();
    // Cuts off the padding zeros, which are not part of the original settings.
    back.resize(old.size());
    EXPECT_EQ(back, old);

    // A dialog that does not save protects nothing.
    editor.quit = EditorDouble::kDiscard;
    EXPECT_EQ(PI_ShowDialog(nullptr, nullptr), 0);
    const std::vector<uint8_t> other = HostBlob({1, 2, 3, 4});
    EXPECT_EQ(PI_SetUserData(AsBlob(other)), 0);
    // Four bytes of settings make a total of 8, already a multiple of 4, so four zeros are added
    // and the total becomes 12.
    EXPECT_EQ(HandedOutSettings(), Bytes({1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST_F(MCXEntriesTest, FieldsAndFieldOrderFollowTheTrackAndMcxIni)
{
    // A height of 243 turns field rendering on and 486 does not. The field order is reversed
    // unless the file says "1", so "0" acts like no value at all.
    struct Case {
        int16_t width, height;
        const char* reverseValue;  // null: no value
        bool fields, reversed;
    } cases[] = {
        {720, 243, nullptr, true, true},
        {720, 486, nullptr, false, true},
        {720, 486, "1", false, false},
        {720, 486, "0", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << (c.reverseValue ? c.reverseValue : "-"));
        // Removes the value written by the previous case, since a null reverseValue stands for a
        // missing one.
        DeleteFileA(McxIniPath().c_str());
        if (c.reverseValue != nullptr) {
            ASSERT_TRUE(WritePrivateProfileStringA("VDM", "ReverseFields", c.reverseValue, "MCX.ini"));
        }
        Track(c.width, c.height, 40);
        EditorDouble editor;
        editor.quit = EditorDouble::kDiscard;
        // Each flag starts as the opposite of what is expected, so a callback that never runs
        // fails the case.
        bool fields = !c.fields, reversed = !c.reversed, transition = false;
        int16_t sources = 0;
        int32_t frames = 0;
        editor.look = [&](EffectContext&, EditorHost& host) {
            fields = host.IsFieldRendering();
            reversed = host.ReverseFieldOrder();
            transition = host.IsTransition();
            sources = host.GetSourceCount();
            frames = host.GetFrameCount();
        };
        EXPECT_EQ(PI_ShowDialog(nullptr, nullptr), 0);
        EXPECT_EQ(editor.runs, 1);
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(reversed, c.reversed);
        EXPECT_TRUE(transition);
        EXPECT_EQ(sources, 2);
        EXPECT_EQ(frames, 40);
    }
}

TEST_F(MCXEntriesTest, SmallSourceFramesAreKeptForTheEditor)
{
    // Without tracks the output is a plain clear colour, so the source colours seen later can only
    // come from the kept frames.
    const Bytes empty = TestFilterBlob(0);
    const std::vector<uint8_t> blob = HostBlob(empty);
    ASSERT_EQ(PI_SetUserData(AsBlob(blob)), 0);

    // Too large a frame is not kept.
    Track(640, 480, 30);
    Frames big(640, 480, 0xFF102030u, 0xFF405060u);
    EXPECT_EQ(big.Compute(3, false), 0);
    EXPECT_TRUE(big.OutputIs(0xFF000000u));  // an effect without tracks: the transition's clear colour
    EditorDouble editor;
    // Discarding leaves the settings alone, so the dialog can be opened repeatedly just to look at
    // the host.
    editor.quit = EditorDouble::kDiscard;
    bool canFetch = true;
    editor.look = [&](EffectContext&, EditorHost& host) { canFetch = host.CanFetchFrames(); };
    PI_ShowDialog(nullptr, nullptr);
    EXPECT_FALSE(canFetch);

    Track(320, 240, 30);
    Frames small(320, 240, 0xFF102030u, 0xFF405060u);
    EXPECT_EQ(small.Compute(0, false), 0);
    // Only the first frames of the track are kept.
    Frames later(320, 240, 0xFF000001u, 0xFF000002u);
    // Frame 1 renders normally but must not replace the kept frames. Its different colours would
    // show up in the fetches below.
    EXPECT_EQ(later.Compute(1, false), 0);
    uint32_t same0 = 0, same1 = 0, scaledCentre = 0;
    editor.look = [&](EffectContext&, EditorHost& host) {
        canFetch = host.CanFetchFrames();
        // Rect lists top, left, bottom, right, so this is 320 wide and 240 high.
        Rect bounds = {0, 0, 240, 320};
        PixWorld frame(&bounds);
        // Frame 17 was never rendered. The kept first frame answers for it, and the second
        // argument chooses the source.
        host.FetchFrameAt(17, 0, frame);
        same0 = AllPixelsAre(frame, 0xFF102030u) ? 1 : 0;
        host.FetchFrameAt(17, 1, frame);
        same1 = AllPixelsAre(frame, 0xFF405060u) ? 1 : 0;
        Rect half = {0, 0, 120, 160};
        PixWorld scaled(&half);
        // Filled with another colour first, so the centre pixel proves that the fetch drew into
        // the smaller frame.
        scaled.FillRect(half, 0x11111111u);
        host.FetchFrameAt(0, 1, scaled);
        // Row 60, column 80 is the middle of the 160 by 120 frame.
        scaledCentre = scaled.PixelRow(60)[80];
    };
    PI_ShowDialog(nullptr, nullptr);
    EXPECT_TRUE(canFetch);
    EXPECT_EQ(same0, 1u);
    EXPECT_EQ(same1, 1u);
    EXPECT_EQ(scaledCentre, 0xFF405060u);

    // A new track forgets them.
    Track(320, 240, 30);
    // The flag is still true from the last dialog, so false can only come from a fresh answer of
    // the host.
    PI_ShowDialog(nullptr, nullptr);
    EXPECT_FALSE(canFetch);
}

TEST_F(MCXEntriesTest, FilterRendersIntoTheSecondBuffer)
{
    // Declared before the blob is made and kept until the test ends, so it is in place both when
    // the track is created and when it is rendered.
    BlobTestCatalogue catalogue;
    FillFilter::fillColour = 0xFF336699u;
    const std::vector<uint8_t> blob = HostBlob(TestFilterBlob(FillFilter::kNumber));
    ASSERT_EQ(PI_SetUserData(AsBlob(blob)), 0);
    PI_SetContext(mcx::kContextFilter);
    Track(64, 48, 10);
    // The second source is never passed in filter mode, so its colour does not matter.
    Frames frames(64, 48, 0xFF000000u, 0);
    EXPECT_EQ(frames.Compute(2, true), 0);
    EXPECT_TRUE(frames.OutputIs(0xFF336699u));
}

TEST_F(MCXEntriesTest, FailedRendersAndUnusableRecordsAnswerOne)
{
    // The settings are taken unread, so storing them succeeds and the refusal comes only when a
    // frame is rendered.
    const std::vector<uint8_t> refused = HostBlob(RefusedBlob());
    ASSERT_EQ(PI_SetUserData(AsBlob(refused)), 0);
    Frames frames(320, 240, 0xFF102030u, 0xFF405060u);
    EXPECT_EQ(frames.Compute(0, false), 1);  // error 5: the frame is not the effect's

    mcx::FrameRecord record = {{0, 0, 0}, 0};
    // Both sources are present, so only the missing output can be the reason for the refusal.
    void* noOutput[3] = {frames.source0.data(), frames.source1.data(), nullptr};
    EXPECT_EQ(PI_ComputeFrame(nullptr, noOutput), 1);
    EXPECT_EQ(PI_ComputeFrame(&record, nullptr), 1);
    EXPECT_EQ(PI_ComputeFrame(&record, noOutput), 1);
    EXPECT_EQ(PI_AboutTrack(nullptr), 1);
    for (int16_t size : {int16_t(0), int16_t(-20), int16_t(10000)}) {
        SCOPED_TRACE(size);
        // The helper expects 0 here too: the track record is accepted whatever its size, and the
        // render refuses it. The buffers still hold 320 by 240 pixels, so the refusal has to come
        // before anything is written at 10000 across.
        Track(size, 240, 30);
        EXPECT_EQ(frames.Compute(0, false), 1);
    }
    EXPECT_EQ(PI_GetSize(), 3);
}
