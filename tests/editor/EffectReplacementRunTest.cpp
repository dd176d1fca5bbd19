// Open Settings and New as the editor's user gives them, from the File menu of a running editor:
// what the new effect holds afterwards, what the history offers, and that the windows let go of
// the effect they showed.
#include "tests/editor/EditorRunFixture.h"

#include "editor/document/RenderTree.h"
#include "engine/EffectTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/KeyFrameList.h"
#include "engine/ParamDescription.h"
#include "framework/LView.h"
#include "shapes/BaseShape.h"
#include "tests/support/FileDialogWatcher.h"
#include "tests/support/PostedClick.h"

// The program's allocator is replaced in another of its files; this one only uses the check.
#define FREED_BLOCK_CHECK_ALLOCATOR_ELSEWHERE
#include "tests/support/FreedBlockCheck.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr CommandT kNewCommand = 2;
constexpr CommandT kOpenSettingsCommand = 3;

// The keyframes of the effect's first track, as stored: every value of every keyframe, and their
// times.
Bytes FirstTrackKeys(EffectContext& effect)
{
    KeyFrameList* keys = effect.GetTrackList()->GetKeyFrameListOf(1);
    if (keys == nullptr)
        return Bytes();
    return WrittenBytes([keys](Stream& out) { keys->WriteStream(out); });
}

std::string ItemText(CZFXApp& app, CommandT command)
{
    Boolean on = false, usesMark = false;
    uint16_t mark = 0;
    Str255 name = {0};
    app.ProcessCommandStatus(command, on, usesMark, mark, name);
    return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// A File or Edit menu choice, taken before this returns (a dialog it shows runs inside it).
void ChooseMenuItem(CZFXApp& app, CommandT command)
{
    SendMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, WPARAM(command), 0);
}

// A settings file of one sphere whose every value (colours aside) differs from the one the
// default effect's shape has: any value of the default effect that reached it would show.
class SphereFile {
public:
    explicit SphereFile(EditorTestHost& host)
    {
        EffectContext start(host, false);
        start.ResetToDefault();
        KeyFrameList* from = start.GetTrackList()->GetKeyFrameListOf(1);
        EffectContext file(host, false);
        auto* sphere = static_cast<EffectTrack*>(file.GetTrackList()->CreateTrack('shap', kShapeSphere, 1));
        KeyFrameList* keys = sphere->GetKeyFrameList();
        for (int32_t id = 1; id <= kLastParamId; ++id) {
            const float low = keys->GetParamMin(id, false), high = keys->GetParamMax(id, false);
            if (!ParamDescriptionTable::Instance().Contains(id) || keys->GetType(id) == kParamColor || !(low < high))
                continue;
            for (float t : {0.0f, 1.0f}) {
                const float old = from->GetValueAtTime(t, id);
                const float step = std::min(1.0f, (high - low) / 4.0f);
                keys->SetValueAtTime(id, old + step <= high ? old + step : old - step, false, t);
            }
        }
        bytes = WrittenBytes([&file](Stream& out) { EffectContext::Write(out, file); });
        firstTrackKeys = FirstTrackKeys(file);
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        path = std::string(folder) + "zfx-replacement-sphere.zfx";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~SphereFile() { DeleteFileA(path.c_str()); }

    Bytes bytes;
    Bytes firstTrackKeys;
    std::string path;
};

struct Seen {
    Bytes keys;
    std::string undo, redo;
};

Seen SeenIn(CZFXApp& app)
{
    return Seen{FirstTrackKeys(*app.GetContext()), ItemText(app, cmd_Undo), ItemText(app, 1009)};
}

}  // namespace

// Open Settings from the default effect, and New from the file's effect, both at frame 15: the
// first track then holds exactly the keyframes of the new effect (no value of the old one, no
// keyframe at 15), and the history offers what replaced it, if anything, and nothing of before.
TEST_F(EditorRunTest, OpenAndNewGiveTheNewEffectWithNothingOfTheOldOne)
{
    SphereFile file(host);
    ASSERT_FALSE(file.firstTrackKeys.empty());
    Bytes byDefault;
    {
        EffectContext fresh(host, false);
        fresh.ResetToDefault();
        byDefault = FirstTrackKeys(fresh);
    }
    ASSERT_FALSE(byDefault == file.firstTrackKeys);
    const struct {
        const char* name;
        bool fromFile;
        CommandT command;
        const Bytes& keys;
        const char* undo;
    } cases[] = {
        {"Open Settings", false, kOpenSettingsCommand, file.firstTrackKeys, "&Undo Load Settings"},
        {"New", true, kNewCommand, byDefault, "Can't Undo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host hands no settings to the first run, the file's to the second.
        if (c.fromFile)
            host.SetSettingsBytes(file.bytes.data(), int32_t(file.bytes.size()));
        host.SetCurrentFrameForTest(15);
        Seen before, after;
        int dialogs = 0;
        RunSetup({
            [&](CZFXApp& app) {
                before = SeenIn(app);
                ASSERT_FALSE(app.GetRenderTree()->GetSelectedPath().empty());  // its page is showing
                FileDialogWatcher chooser(file.path);
                ChooseMenuItem(app, c.command);
                dialogs = chooser.Count();
            },
            [&](CZFXApp& app) {
                after = SeenIn(app);
                app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
            },
        });
        EXPECT_FALSE(sTimedOut);
        EXPECT_EQ(dialogs, c.command == kOpenSettingsCommand ? 1 : 0);
        EXPECT_TRUE(before.keys == (c.fromFile ? file.firstTrackKeys : byDefault));
        EXPECT_TRUE(after.keys == c.keys);
        EXPECT_EQ(after.undo, c.undo);
        EXPECT_EQ(after.redo, "Can't Redo");
    }
}

// New right after Open Settings: the open is no longer offered, and Undo keeps the new effect.
TEST_F(EditorRunTest, NewAfterOpenSettingsLeavesNothingToUndo)
{
    SphereFile file(host);
    Seen opened, renewed, undone;
    RunSetup({
        [&](CZFXApp& app) {
            FileDialogWatcher chooser(file.path);
            ChooseMenuItem(app, kOpenSettingsCommand);
        },
        [&](CZFXApp& app) {
            opened = SeenIn(app);
            ChooseMenuItem(app, kNewCommand);
        },
        [&](CZFXApp& app) {
            renewed = SeenIn(app);
            ChooseMenuItem(app, cmd_Undo);
        },
        [&](CZFXApp& app) {
            undone = SeenIn(app);
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_TRUE(opened.keys == file.firstTrackKeys);
    EXPECT_EQ(opened.undo, "&Undo Load Settings");
    EXPECT_FALSE(renewed.keys == file.firstTrackKeys);
    EXPECT_EQ(renewed.undo, "Can't Undo");
    EXPECT_EQ(renewed.redo, "Can't Redo");
    EXPECT_TRUE(undone.keys == renewed.keys);
}

namespace {

BOOL CALLBACK AddWindow(HWND window, LPARAM list)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Every editor window drawn at once, then clicked: in the middle and down the middle of its
// left and right halves, where the timeline shows its rows and the preview its picture; and the
// timeline's ruler, which moves the current frame, so every preview draws its node again.
void DrawAndClickEveryWindow(CZFXApp& app, HWND hostWindow)
{
    LWindow* timeline = app.GetTimelineWindow();
    if (LPane* ruler = timeline->FindPaneByID('rulV')) {
        Rect frame;
        ruler->CalcPortFrameRect(frame);
        PostClickAt(timeline->GetNativeWindow(),
                    POINT{frame.left + (frame.right - frame.left) / 3, (frame.top + frame.bottom) / 2});
    }
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), AddWindow, LPARAM(&windows));
    for (HWND window : windows) {
        if (window == hostWindow)
            continue;
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT client = {};
        GetClientRect(window, &client);
        for (int y = 30; y < client.bottom - 40; y += 40) {
            PostClickAt(window, POINT{client.right / 4, y});
            PostClickAt(window, POINT{client.right * 3 / 4, y});
        }
        PostClickAt(window, POINT{client.right / 2, client.bottom / 2});
    }
}

}  // namespace

// Load Settings, Undo, Redo: the redo announces the effect it read, so no window keeps a row, a
// page or a preview of the effect it freed. Every window is drawn and clicked with freed memory
// held back and filled: a use of it faults or shows as a write.
TEST_F(EditorRunTest, RedoOfLoadSettingsLeavesNoWindowOnTheFreedEffect)
{
    SphereFile file(host);
    std::unique_ptr<FreedBlockCheck> check;
    bool untouched = false;
    int held = 0, unwatched = -1;
    std::string redone;
    RunSetup({
        [&](CZFXApp& app) {
            FileDialogWatcher chooser(file.path);
            ChooseMenuItem(app, kOpenSettingsCommand);
        },
        [&](CZFXApp& app) { ChooseMenuItem(app, cmd_Undo); },
        [&](CZFXApp& app) {
            // A preview of the first track of the effect that the redo replaces.
            const NodePath first = {1};
            app.ShowPreviewWindowForNode(&first);
        },
        [&](CZFXApp& app) {
            check.reset(new FreedBlockCheck);
            ChooseMenuItem(app, 1009);
            redone = SeenIn(app).undo;
            DrawAndClickEveryWindow(app, parent);
        },
        [&](CZFXApp& app) { DrawAndClickEveryWindow(app, parent); },
        [&](CZFXApp& app) {
            std::vector<HWND> windows;
            EnumThreadWindows(GetCurrentThreadId(), AddWindow, LPARAM(&windows));
            for (HWND window : windows)
                RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            untouched = check->Untouched();
            held = check->CountHeld();
            unwatched = check->CountUnwatched();
            check.reset();
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    check.reset();
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(redone, "&Undo Load Settings");
    EXPECT_GT(held, 0);
    EXPECT_EQ(unwatched, 0);
    EXPECT_TRUE(untouched);
}
