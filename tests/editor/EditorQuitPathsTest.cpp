// Every way the user or the system ends an editor run gives the host its window back: Exit with
// either answer, the timeline's OK and Cancel, and a quit message taken by the loop.
#include "editor/document/RenderTree.h"
#include "editor/undo/SettingsActions.h"
#include "framework/LPane.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/FileDialogScript.h"
#include "tests/support/PostedClick.h"

#include <thread>

namespace {

// A click in the middle of the timeline window's button, as the user gives it.
void ClickTimelineButton(CZFXApp& app, PaneIDT id)
{
    LWindow* timeline = app.GetTimelineWindow();
    LPane* button = timeline != nullptr ? timeline->FindPaneByID(id) : nullptr;
    if (button == nullptr) {
        ADD_FAILURE() << "no button";
        return;
    }
    Rect frame;
    button->CalcPortFrameRect(frame);
    PostClickAt(timeline->GetNativeWindow(), POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
}

// File > Exit as the menu sends it.
void PostExit(CZFXApp& app)
{
    PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_Quit, 0);
}

}  // namespace

TEST_F(EditorRunTest, EveryWayOutGivesTheHostItsWindowBack)
{
    const struct {
        const char* name;
        int answer;  // the button pressed in the save question, 0 when none is asked
        Step end;
        int16_t result;
    } cases[] = {
        // The ways that write nothing back first: the host keeps the word a saving run left.
        {"WM_QUIT", 0, [](CZFXApp&) { PostQuitMessage(0); }, 1},
        {"Cancel", 0, [](CZFXApp& app) { ClickTimelineButton(app, 'Cncl'); }, 1},
        {"Exit, No", IDNO, PostExit, 1},
        {"OK", 0, [](CZFXApp& app) { ClickTimelineButton(app, 'OK  '); }, 0},
        {"Exit, Yes", IDYES, PostExit, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorDocumentChanged = 0;
        MessageBoxWatcher question("Zelko FX", c.answer != 0 ? c.answer : IDCANCEL);
        bool heldWhileRunning = false;
        const int16_t result = RunSetup({
            [&](CZFXApp& app) {
                heldWhileRunning = !IsWindowEnabled(parent);
                LCommander::PostAnAction(new CDurationChangeAction(45, app.GetRenderTree()));
            },
            c.end,
        });
        EXPECT_FALSE(sTimedOut);
        EXPECT_TRUE(heldWhileRunning);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(question.Count(), c.answer != 0 ? 1 : 0);
        EXPECT_TRUE(IsWindowEnabled(parent));
        // Each case starts from an enabled host window, whatever the one before left.
        EnableWindow(parent, TRUE);
    }
}

// OK on the timeline while the save dialog is open: the dialog is cancelled and the run ends,
// instead of the dialog's loop running on after the editor was told to end.
TEST_F(EditorRunTest, OkWhileTheSaveDialogIsOpenEndsTheRun)
{
    bool dialogSeen = false, dialogGone = false;
    std::thread user;
    std::vector<Step> steps = {[&](CZFXApp& app) {
        LWindow* timeline = app.GetTimelineWindow();
        LPane* ok = timeline->FindPaneByID('OK  ');
        ASSERT_NE(ok, nullptr);
        Rect frame;
        ok->CalcPortFrameRect(frame);
        const POINT at = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
        HWND native = timeline->GetNativeWindow();
        user = std::thread([&, native, at] {
            PostMessageA(native, WM_COMMAND, cmd_ZFXSaveSettings, 0);
            HWND dialog = filedialogscript::WaitForFileDialog(10000);
            dialogSeen = dialog != nullptr;
            PostClickAt(native, at);
            dialogGone = dialog == nullptr || filedialogscript::WaitUntilGone(dialog, 5000);
        });
    }};
    steps.resize(300, [](CZFXApp&) {});
    const int16_t result = RunSetup(steps);
    if (user.joinable())
        user.join();
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(dialogGone);
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(IsWindowEnabled(parent));
}
