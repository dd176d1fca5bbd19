/*
 * Sends hand-built messages straight to the application attachment and to the application itself,
 * and checks what they do to the playback count, the frame, the preferences and saved files.
 * Execute answers whether the host should go on with a message, so false means that the attachment
 * took it. Which keys are held comes from gKeysDown through a replaced key reader, so no real
 * keyboard is involved. The fixture builds a fresh application and attachment for each of its
 * tests, while the arrow key test needs a host of its own and does the same setup and cleanup by
 * hand.
 */
#include "editor/app/CZFXApp.h"
#include "editor/app/CZFXAppAttachment.h"
#include "framework/UReanimator.h"
#include "media/FileData.h"
#include "port/EventRecord.h"
#include "tests/editor/EditorFixture.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/support/FileDialogWatcher.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace {

// At file scope because the reader is installed as a plain function and can carry no state. It
// outlives a test, so whoever fills it must empty it again.
std::set<int> gKeysDown;
SHORT WINAPI FakeKeyState(int key)
{
    // Windows reports a held key in the top bit of the SHORT, which also makes the value negative;
    // both ways of testing it work with this one.
    return gKeysDown.count(key) != 0 ? SHORT(0x8000) : SHORT(0);
}

// The application of a run, not run: it counts the playback toggles the attachment asks of it.
class CountingApp : public CZFXApp {
public:
    CountingApp(RenderTree& document) : CZFXApp(document, nullptr) {}
    void TogglePlayback() override { ++toggles; }
    int toggles = 0;
};

// A target whose Preview To RAM is enabled or not, counting what it obeys.
class RamTarget : public LCommander {
public:
    explicit RamTarget(LCommander* super) : LCommander(super) {}
    // Only Preview To RAM stops here; every other command takes the normal route through
    // LCommander.
    bool ObeyCommand(CommandT command, void* parameter) override
    {
        if (command == cmd_ZFXPreviewToRam) {
            ++obeyed;
            return true;
        }
        return LCommander::ObeyCommand(command, parameter);
    }
    // For Preview To RAM only the enabled flag is written; the mark and the name stay as the
    // caller set them.
    void FindCommandStatus(CommandT command, Boolean& enabled, Boolean& usesMark, uint16_t& mark,
                           unsigned char* name) override
    {
        if (command == cmd_ZFXPreviewToRam)
            enabled = ramEnabled;
        else
            LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
    }
    bool ramEnabled = false;
    int obeyed = 0;
};

// Keeps the item numbers in the order they are announced, so a test can check order and repeats as
// well as presence.
class PrefsItems : public UserPrefsListener {
public:
    void ListenToMessage(int32_t, void* param) override { items.push_back(*static_cast<int32_t*>(param)); }
    std::vector<int32_t> items;
};

class AppAttachmentTest : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The fake reader is in place before the application and the attachment are built, and the
        // old one is kept for TearDown.
        savedReader = SetKeyStateReader(FakeKeyState);
        gKeysDown.clear();
        app.reset(new CountingApp(Doc()));
        attachment.reset(new CZFXAppAttachment(&Doc(), app.get()));
    }
    void TearDown() override
    {
        // The reverse of SetUp: the attachment was given a plain pointer to the application, so it
        // goes first. The real key reader returns only after both are gone.
        attachment.reset();
        app.reset();
        URegistrar::DisposeClasses();
        SetKeyStateReader(savedReader);
        gKeysDown.clear();
        EditorFixture::TearDown();
    }

    // Whether the attachment let its host go on with the key.
    bool PressKey(WPARAM key, std::set<int> modifiers)
    {
        // The modifiers count as held only while Execute runs; they are cleared before the result
        // is returned, so one key press cannot colour the next.
        gKeysDown = std::move(modifiers);
        EventRecord event;
        event.Clear();
        event.message = WM_KEYDOWN;
        event.wParam = key;
        const bool hostGoesOn = attachment->Execute(msg_KeyPress, &event);
        gKeysDown.clear();
        return hostGoesOn;
    }

    // The status record carries the addresses of these locals, so the answer arrives in them and
    // not in Execute's return value. A command whose mark is left unwritten reads as 0.
    bool StatusOf(CommandT command, uint16_t* mark = nullptr)
    {
        Boolean enabled = false, usesMark = false;
        uint16_t m = 0;
        Str255 name = {0};
        SCommandStatus status = {command, &enabled, &usesMark, &m, name};
        attachment->Execute(msg_CommandStatus, &status);
        if (mark != nullptr)
            *mark = m;
        return enabled;
    }

    KeyStateReader savedReader = nullptr;
    std::unique_ptr<CountingApp> app;
    std::unique_ptr<CZFXAppAttachment> attachment;
};

}  // namespace

TEST_F(AppAttachmentTest, SpaceHomeAndEndActAsTheirKeys)
{
    // Frame 12 is neither the first nor the last, so both End and Home have to move it visibly.
    host.SetCurrentFrameForTest(12);
    // Space alone toggles playback; with Alt it is the host's.
    EXPECT_FALSE(PressKey(VK_SPACE, {}));
    EXPECT_EQ(app->toggles, 1);
    EXPECT_TRUE(PressKey(VK_SPACE, {VK_MENU}));
    EXPECT_EQ(app->toggles, 1);
    // Ctrl+Space asks the target for Preview To RAM and runs it only when enabled; handled either way.
    RamTarget target(app.get());
    LCommander::SwitchTarget(&target);
    EXPECT_FALSE(PressKey(VK_SPACE, {VK_CONTROL}));
    // The disabled target has obeyed nothing, although the key was still reported as taken.
    EXPECT_EQ(target.obeyed, 0);
    target.ramEnabled = true;
    EXPECT_FALSE(PressKey(VK_SPACE, {VK_CONTROL}));
    EXPECT_EQ(target.obeyed, 1);
    EXPECT_EQ(app->toggles, 1);
    // The target is a local of this test, so the application becomes the target again before it is
    // destroyed.
    LCommander::SwitchTarget(app.get());
    // End goes to the last frame, Home to the first.
    EXPECT_FALSE(PressKey(VK_END, {}));
    EXPECT_EQ(host.GetCurrentFrame(), 100);
    EXPECT_FALSE(PressKey(VK_HOME, {}));
    EXPECT_EQ(host.GetCurrentFrame(), 0);
    EXPECT_TRUE(PressKey('A', {}));
}

TEST_F(AppAttachmentTest, ToggleQualityGoesFromTheFastPairToTheBestAndFromAnythingElseToTheFast)
{
    UserPrefs& prefs = host.GetUserPrefs();
    // The fast pair is quality 1 with resolution 2, the best pair quality 2 with resolution 1.
    prefs.fastQuality = 1;
    prefs.fastResolution = 2;
    prefs.bestQuality = 2;
    prefs.bestResolution = 1;
    const struct {
        // Both halves must match the fast pair to go to the best. {1, 2} does and becomes {2, 1};
        // {1, 4} shares only the quality and {2, 2} only the resolution, so both become {1, 2}.
        int16_t quality, resolution, wantQuality, wantResolution;
    } cases[] = {{1, 2, 2, 1}, {2, 1, 1, 2}, {0, 4, 1, 2}, {1, 4, 1, 2}, {2, 2, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.quality << "," << c.resolution);
        prefs.previewQuality = c.quality;
        prefs.previewResolution = c.resolution;
        PrefsItems heard;
        prefs.AddListener(&heard);
        EXPECT_FALSE(attachment->Execute(1043, nullptr));
        // The listener lives on this round's stack, so it is removed before the round ends.
        prefs.RemoveListener(&heard);
        EXPECT_EQ(prefs.previewQuality, c.wantQuality);
        EXPECT_EQ(prefs.previewResolution, c.wantResolution);
        // Both items are announced, once each and in this order, even when a value stays the same:
        // from {1, 4} the quality is still 1, yet 18 is heard.
        EXPECT_EQ(heard.items, (std::vector<int32_t>{18, 19}));
    }
}

TEST_F(AppAttachmentTest, QualityResolutionAndMediaItemsCarryTheirBullet)
{
    UserPrefs& prefs = host.GetUserPrefs();
    // One choice from each group: 3802 sets the resolution to 2, 3700 the quality to 0 and 1080
    // the image to 2. The table below expects 0xA5 on these three and 0 on their neighbours.
    EXPECT_FALSE(attachment->Execute(3802, nullptr));
    EXPECT_FALSE(attachment->Execute(3700, nullptr));
    EXPECT_FALSE(attachment->Execute(1080, nullptr));
    EXPECT_EQ(prefs.previewResolution, 2);
    EXPECT_EQ(prefs.previewQuality, 0);
    EXPECT_EQ(prefs.previewImage, 2);
    const struct {
        CommandT command;
        uint16_t mark;
    } marks[] = {{3700, 0xA5}, {3701, 0}, {3702, 0}, {3801, 0}, {3802, 0xA5}, {3804, 0},
                 {1078, 0},    {1079, 0}, {1080, 0xA5}};
    for (const auto& m : marks) {
        // Starts at 1, which no row expects, so a value that was never filled in would fail.
        uint16_t mark = 1;
        EXPECT_TRUE(StatusOf(m.command, &mark)) << m.command;
        EXPECT_EQ(mark, m.mark) << m.command;
    }
    // Commands of nobody's menu are taken and do nothing; others pass on.
    EXPECT_FALSE(attachment->Execute(1047, nullptr));
    EXPECT_TRUE(attachment->Execute(1045, nullptr));
}

TEST_F(AppAttachmentTest, SaveSelectedTracksWritesTheTracksStreamAndNeedsTracksSelected)
{
    MakeFixtureEffect();
    EXPECT_FALSE(StatusOf(cmd_ZFXSaveSelectedTracks));
    Doc().SelectNode({2}, true, false);
    EXPECT_TRUE(StatusOf(cmd_ZFXSaveSelectedTracks));
    // The document's own copy of the selection gives the expected bytes. They are moved into a
    // vector because the handle is disposed before the file is compared.
    Handle copied = nullptr;
    ASSERT_NE(Doc().CopySelection(&copied), RenderTreeNode::kNoScrap);
    ASSERT_NE(copied, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(copied->data);
    const Bytes expected(p, p + GetMemHandleSize(copied));
    DisposeMemHandle(copied);

    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "zfx-selected-tracks.zfx";
    // A file left by an earlier run would make the chooser ask whether to replace it, and nothing
    // here answers that question.
    DeleteFileA(path.c_str());
    {
        FileDialogWatcher chooser(path);
        EXPECT_FALSE(attachment->Execute(cmd_ZFXSaveSelectedTracks, nullptr));
        EXPECT_EQ(chooser.Count(), 1);
    }
    std::ifstream file(path, std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Closed first, since Windows does not delete a file that this stream still holds open.
    file.close();
    DeleteFileA(path.c_str());
    // A file that could not be opened reads as no bytes, which would equal an empty expectation;
    // this rules that out.
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(written == expected);
}

namespace {

// Directories are skipped, which also drops the "." and ".." entries. A folder that cannot be
// searched gives an empty list.
std::vector<std::string> FileNamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled in the first entry, so it is used before the next is asked
    // for.
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

// Saving the selected tracks over a file on a disk that fills part way through: the file keeps
// every byte it had, nothing else is left beside it and the user is told; with room the file
// holds the tracks and nothing else is left either.
TEST_F(AppAttachmentTest, SaveSelectedTracksReplacesTheFileWholeOrLeavesItAsItWas)
{
    MakeFixtureEffect();
    Doc().SelectNode({2}, true, false);
    Handle copied = nullptr;
    ASSERT_NE(Doc().CopySelection(&copied), RenderTreeNode::kNoScrap);
    ASSERT_NE(copied, nullptr);
    const uint8_t* p = static_cast<const uint8_t*>(copied->data);
    const Bytes tracks(p, p + GetMemHandleSize(copied));
    DisposeMemHandle(copied);
    // The stream must be longer than the 5 bytes of room given below, or the write would not fail
    // part way.
    ASSERT_GT(tracks.size(), 8u);

    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // A folder of its own makes any stray file show in the listing, and the process id keeps runs
    // at the same time apart.
    const std::string folder = std::string(temp) + "zfx-tracks-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "\\tracks.zfx";
    const Bytes old = {'o', 'l', 'd', ' ', 't', 'r', 'a', 'c', 'k', 's'};
    // First room for 5 bytes, then -1 for no limit. The old file is written anew in each round, so
    // the second does not depend on the first.
    for (const int64_t room : {int64_t(5), int64_t(-1)}) {
        SCOPED_TRACE(room);
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));
        }
        host.askedTexts.clear();
        SetFileWriteRoomForTest(room);
        {
            // The chooser asks whether to replace the file: Yes.
            MessageBoxWatcher replace("", IDYES);
            FileDialogWatcher chooser(path);
            EXPECT_FALSE(attachment->Execute(cmd_ZFXSaveSelectedTracks, nullptr));
            EXPECT_EQ(chooser.Count(), 1);
        }
        // The limit is lifted before the checks because the ASSERT below can leave the test early,
        // and the limit would then reach later tests.
        SetFileWriteRoomForTest(-1);
        std::ifstream file(path, std::ios::binary);
        const Bytes written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        file.close();
        // The target's name alone: no temporary file remains after the failed save or the good
        // one.
        EXPECT_EQ(FileNamesIn(folder), std::vector<std::string>{"tracks.zfx"});
        if (room >= 0) {
            EXPECT_TRUE(written == old);
            ASSERT_EQ(host.askedTexts.size(), 1u);
            EXPECT_EQ(host.askedTexts[0], "The settings file \"tracks.zfx\" could not be saved in:\n" + folder + "\\");
        } else {
            EXPECT_TRUE(written == tracks);
            EXPECT_TRUE(host.askedTexts.empty());
        }
    }
    // The names are collected before the first deletion, and the folder must be empty before
    // RemoveDirectoryA can remove it.
    for (const std::string& name : FileNamesIn(folder))
        DeleteFileA((folder + "\\" + name).c_str());
    RemoveDirectoryA(folder.c_str());
}

namespace {

// Records the time-cursor flag of every frame the document sets.
class CursorHost : public EditorTestHost {
public:
    void SetCurrentFrame(int32_t frame, bool moveHostCursor) override
    {
        EditorTestHost::SetCurrentFrame(frame, moveHostCursor);
        flags.push_back(moveHostCursor);
    }
    // One entry per call, so comparing with a single-element vector also proves that a key sets
    // the frame exactly once.
    std::vector<bool> flags;
};

}  // namespace

TEST(AppArrowKeys, StepTheFrameWithinTheEffectAndMoveTheHostCursorOnlyWhenClampedAtTheStart)
{
    OwnResourceModule resources;
    const KeyStateReader saved = SetKeyStateReader(FakeKeyState);
    CursorHost host;
    host.SetFrameCountForTest(100);
    EffectContext context(host, false);
    RenderTree document(&context);
    {
        // The inner scope destroys the application before the registered classes are disposed of,
        // as TearDown does in the fixture.
        CountingApp app(document);
        // Plain arrows step 1 frame and Shift steps 10: 25 goes to 15. From 3, Shift+Left would
        // reach -7, so it stops at 0 with the cursor flag set; from 96, Shift+Right would reach
        // 106 and stops at 100 with the flag clear.
        const struct {
            int32_t from;
            WPARAM key;
            bool shift;
            int32_t to;
            bool cursor;
        } cases[] = {
            {3, VK_LEFT, true, 0, true},     {0, VK_LEFT, false, 0, true},     {5, VK_LEFT, false, 4, false},
            {25, VK_LEFT, true, 15, false},  {5, VK_RIGHT, false, 6, false},   {96, VK_RIGHT, true, 100, false},
            {100, VK_RIGHT, false, 100, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.from << (c.key == VK_LEFT ? " left" : " right") << (c.shift ? "+shift" : ""));
            host.SetCurrentFrameForTest(c.from);
            host.flags.clear();
            gKeysDown = c.shift ? std::set<int>{VK_SHIFT} : std::set<int>{};
            EventRecord event;
            event.Clear();
            event.message = WM_KEYDOWN;
            event.wParam = c.key;
            // True even where the frame has nowhere to go, as with Left at 0 and Right at 100.
            EXPECT_TRUE(app.HandleKeyPress(event));
            EXPECT_EQ(host.GetCurrentFrame(), c.to);
            EXPECT_EQ(host.flags, std::vector<bool>{c.cursor});
        }
        gKeysDown.clear();
    }
    URegistrar::DisposeClasses();
    SetKeyStateReader(saved);
}
