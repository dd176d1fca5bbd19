/*
 * Runs the editor from start to exit and checks what it leaves with the host: the result code, the
 * settings bytes, the parent window and the registered classes. A test hands RunSetup a list of
 * steps, which receive the running application, and messages or actions posted in one step are
 * expected to have taken effect by a later one. A step therefore copies what it sees into the
 * test's locals, and the expectations follow once RunSetup has returned. The last step has to end
 * the run, by a quit or a close message. Process-wide hooks that a test replaces are put back
 * before its expectations.
 */
#include "tests/editor/EditorRunFixture.h"

#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/player/CPlayer.h"
#include "editor/undo/SettingsActions.h"
#include "engine/TrackShape.h"
#include "framework/UDesktop.h"
#include "framework/UReanimator.h"
#include "port/LException.h"
#include "testhosts/MessageBoxWatcher.h"

#include <atomic>
#include <new>
#include <thread>

// The fixture's static members get their single definition here. Other test files use the same
// fixture, so a second definition elsewhere would break the link.
RECT EditorRunTest::sWorkArea = {0, 0, 1200, 900};
bool EditorRunTest::sTimedOut = false;
std::vector<EditorRunTest::Step> EditorRunTest::sSteps;
size_t EditorRunTest::sNext = 0;
int EditorRunTest::sIdleTicks = 0;
bool EditorRunTest::sInStep = false;

namespace {

struct Frames {
    RECT control, preview, timeline;
};

// To be called from within a step, while the application and its windows exist; the rectangles
// stay usable after the run.
Frames FramesOf(CZFXApp& app)
{
    return Frames{FrameOfWindow(app.GetControlWindow()),
                  FrameOfWindow(app.GetPreviewWindow()),
                  FrameOfWindow(app.GetTimelineWindow())};
}

// RECT has no equality operator, so the four edges are compared one by one, with no tolerance.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

TEST_F(EditorRunTest, FirstRunLaysTheWindowsOutAndExitWithoutEditsKeepsTheHandle)
{
    // The taskbar at the left and the top: the control window still starts at the screen's corner.
    sWorkArea = RECT{120, 40, 1200, 900};
    // Kept as a copy outside the host, so that the settings can be compared byte for byte after
    // the run.
    const Bytes original = DefaultEffectBytes();
    host.SetSettingsBytes(original.data(), int32_t(original.size()));
    // Remembered separately from the bytes: settings replaced by an equal copy would pass a
    // comparison of contents but not one of handles.
    const Handle handle = host.settings;
    Frames seen = {};
    bool allVisible = false;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            seen = FramesOf(app);
            allVisible = IsWindowVisible(app.GetControlWindow()->GetNativeWindow()) &&
                         IsWindowVisible(app.GetPreviewWindow()->GetNativeWindow()) &&
                         IsWindowVisible(app.GetTimelineWindow()->GetNativeWindow());
        },
        [](CZFXApp& app) { app.ProcessCommand(cmd_Quit, nullptr); },
    });
    EXPECT_FALSE(sTimedOut);
    // 1 is the result of a run that saved nothing; the test that closes with saving expects 0.
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(allVisible);
    const RECT c = seen.control, p = seen.preview, t = seen.timeline;
    EXPECT_EQ(c.left, 0);
    EXPECT_EQ(c.top, 0);
    // The preview window to the control window's right, up to the work area's right edge, as tall.
    EXPECT_EQ(p.left, c.right);
    EXPECT_EQ(p.top, 0);
    // The edges are screen coordinates: with the work area from 120 to 1200 the preview must end
    // at 1200, not at the area's width of 1080.
    EXPECT_EQ(p.right, 1200);
    EXPECT_EQ(p.bottom - p.top, c.bottom - c.top);
    // The timeline below both, as wide as both together, down to the work area's bottom.
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.top, c.bottom);
    EXPECT_EQ(t.right, p.right);
    EXPECT_EQ(t.bottom, 900);
    // No edit since the engine was loaded: no question, and the host's settings as they were.
    EXPECT_EQ(host.settings, handle);
    EXPECT_TRUE(SettingsBytes() == original);
    EXPECT_TRUE(IsWindowEnabled(parent));
    // A class still registered here would be carried over into the next run in this process.
    EXPECT_EQ(URegistrar::CountClasses(), 0);
}

TEST_F(EditorRunTest, OkAfterAnEditWritesTheEditedEffectWithoutAQuestion)
{
    const Bytes original = DefaultEffectBytes();
    host.SetSettingsBytes(original.data(), int32_t(original.size()));
    Bytes atClose;
    bool disabledWhileRunning = false;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            // Read during the run, because the parent is enabled again by the time RunSetup
            // returns.
            disabledWhileRunning = !IsWindowEnabled(parent);
            LCommander::PostAnAction(new CDurationChangeAction(45, app.GetRenderTree()));
        },
        [&](CZFXApp& app) {
            // The expected bytes are taken in the step after the edit, when the posted action has
            // been performed, and before the close message can end the run.
            atClose = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
            app.ListenToMessage(msg_ZFXCloseSaving, nullptr);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_EQ(EditorDocumentChanged, 1);
    // Empty bytes would mean that the second step never ran, and the comparisons below would say
    // nothing.
    ASSERT_FALSE(atClose.empty());
    // Shows that the edit really changed the effect. Without this, a run that saved nothing could
    // still satisfy the next comparison.
    EXPECT_FALSE(atClose == original);
    EXPECT_TRUE(SettingsBytes() == atClose);
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_EQ(URegistrar::CountClasses(), 0);
}

TEST_F(EditorRunTest, QuitMessageAndCancelButtonEndTheRunUnsaved)
{
    const Bytes original = DefaultEffectBytes();
    // Both endings must give the same outcome, whether the message loop is told to quit or the
    // application receives the discarding message.
    const struct {
        const char* name;
        Step end;
    } cases[] = {
        {"WM_QUIT", [](CZFXApp&) { PostQuitMessage(0); }},
        {"Cncl", [](CZFXApp& app) { app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set anew for each case, so that the second does not depend on what the first left with
        // the host.
        host.SetSettingsBytes(original.data(), int32_t(original.size()));
        // Even with the effect changed, neither way writes it back.
        EditorDocumentChanged = 1;
        EXPECT_EQ(RunSetup({c.end}), 1);
        EXPECT_FALSE(sTimedOut);
        EXPECT_TRUE(SettingsBytes() == original);
        EXPECT_EQ(URegistrar::CountClasses(), 0);
    }
}

TEST_F(EditorRunTest, ASecondRunPutsEachWindowWhereTheFirstLeftIt)
{
    Frames left = {};
    ASSERT_EQ(RunSetup({
                  [](CZFXApp& app) {
                      app.GetControlWindow()->MoveWindowBy(37, 55);
                      // One window is resized while the others are moved, so that a size that is
                      // not restored shows as well as a position.
                      app.GetPreviewWindow()->ResizeWindowBy(-40, 25);
                      app.GetTimelineWindow()->MoveWindowBy(11, -13);
                  },
                  [&](CZFXApp& app) {
                      // Read in the last step, just before quitting, so these are the frames the
                      // first run ends with.
                      left = FramesOf(app);
                      app.ProcessCommand(cmd_Quit, nullptr);
                  },
              }),
              1);
    Frames again = {};
    // The frames are read in the very first step of the second run, before anything could move a
    // window.
    ASSERT_EQ(RunSetup({[&](CZFXApp& app) {
                  again = FramesOf(app);
                  app.ProcessCommand(cmd_Quit, nullptr);
              }}),
              1);
    EXPECT_FALSE(sTimedOut);
    // The control window starts at 0, so a move by 37 puts its left edge at 37. This rules out
    // that both runs merely show the same default layout.
    EXPECT_EQ(left.control.left, 37);
    EXPECT_TRUE(SameRect(again.control, left.control));
    EXPECT_TRUE(SameRect(again.preview, left.preview));
    EXPECT_TRUE(SameRect(again.timeline, left.timeline));
}

namespace {
// Stands in for the function that makes the player and never returns one. It throws a standard
// exception, while FailingWorkArea throws the framework's own, so both kinds are covered.
CPlayer* FailingPlayer(RenderTree&)
{
    throw std::bad_alloc();
}
void FailingWorkArea(RECT*)
{
    throw LException(memFullErr);
}
}  // namespace

TEST_F(EditorRunTest, AFailedStartEndsTheRunAtOnceAndGivesTheHostItsWindow)
{
    const struct {
        const char* name;
        bool failPlayer;
    } cases[] = {{"before the application", true}, {"while placing its windows", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The setter returns the previous maker. In the second case nullptr is set, so that only
        // the work area reader fails.
        EditorPlayerMaker savedMaker = SetEditorPlayerMaker(c.failPlayer ? FailingPlayer : nullptr);
        // The reader is replaced only in the second case, and only then is there a saved one to
        // put back below.
        CZFXApp::WorkAreaReader savedReader = c.failPlayer ? nullptr : CZFXApp::SetWorkAreaReader(FailingWorkArea);
        bool stepRan = false;
        // The step must not run. It still quits, so that an editor that did start would end
        // instead of waiting for the time-out.
        const int16_t result = RunSetup({[&](CZFXApp& app) {
            stepRan = true;
            app.ProcessCommand(cmd_Quit, nullptr);
        }});
        // Put back ahead of the expectations, so that later runs do not meet the failing
        // functions.
        SetEditorPlayerMaker(savedMaker);
        if (!c.failPlayer)
            CZFXApp::SetWorkAreaReader(savedReader);
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(stepRan);
        EXPECT_FALSE(sTimedOut);
        EXPECT_TRUE(IsWindowEnabled(parent));
        EXPECT_EQ(URegistrar::CountClasses(), 0);
    }
}

namespace {
// Global because RecordDropped is installed as a plain function and cannot reach a test's locals.
// Each test that uses it clears it first.
std::vector<std::string> gDropped;
void RecordDropped(const char* text)
{
    gDropped.push_back(text);
}
}  // namespace

TEST_F(EditorRunTest, AFailingCommandIsDroppedAndTheEditorGoesOn)
{
    gDropped.clear();
    const LApplication::DebugWriter saved = LApplication::SetDebugWriter(RecordDropped);
    bool ranAfter = false;
    // Preferences (27) without its window's class: its 'nilP' escapes the command.
    const int16_t result = RunSetup({
        [](CZFXApp& app) {
            URegistrar::UnregisterClass('PfWd');
            // Posted, not sent, so the command runs from the editor's message loop after this step
            // has returned, and its exception is the loop's to handle.
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, 27, 0);
        },
        [](CZFXApp&) {},
        [&](CZFXApp& app) {
            ranAfter = app.GetState() == LApplication::programState_ProcessingEvents;
            app.ProcessCommand(cmd_Quit, nullptr);
        },
    });
    LApplication::SetDebugWriter(saved);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(ranAfter);
    EXPECT_FALSE(sTimedOut);
    ASSERT_EQ(gDropped.size(), 1u);
    // The dropped text carries the code as a decimal number: 'nilP' is 0x6E696C50, so 1852402768
    // is looked for.
    EXPECT_NE(gDropped[0].find(std::to_string(int32_t('nilP'))), std::string::npos);
}

// Copy on a clipboard that another program holds open fails: the user is shown the failure, the
// editor goes on, and the Copy works once the clipboard is free.
TEST_F(EditorRunTest, AFailedCopyIsShownAndTheEditorGoesOn)
{
    gDropped.clear();
    const LApplication::DebugWriter saved = LApplication::SetDebugWriter(RecordDropped);
    // Shared between the holder thread and the test's thread without a lock, hence atomic.
    std::atomic<bool> held{false}, release{false};
    // The clipboard is held from a thread with its own message-only window. That thread must also
    // destroy the window, since Windows lets only the creating thread do so.
    std::thread holder([&] {
        HWND owner = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        if (OpenClipboard(owner)) {
            held = true;
            while (!release)
                Sleep(5);
            CloseClipboard();
        }
        // Set also when the clipboard could not be opened; otherwise the loop below would wait
        // forever.
        held = true;
        DestroyWindow(owner);
    });
    while (!held)
        Sleep(5);
    MessageBoxWatcher alerts("", IDOK);
    std::vector<std::string> whileHeld;
    bool running = false;
    // The timeline is made the front window and the target first, so that the command reaches it.
    // The command is posted and runs only after the calling step has returned.
    const auto copy = [](CZFXApp& app) {
        LWindow* timeline = app.GetTimelineWindow();
        UDesktop::SelectDeskWindow(timeline);
        LCommander::SwitchTarget(timeline);
        PostMessageA(timeline->GetNativeWindow(), WM_COMMAND, 13, 0);
    };
    std::vector<Step> steps = {[&](CZFXApp& app) {
        // Gives the Copy something to work on: a track is created at the root and then selected by
        // its one-based path.
        app.GetRenderTree()->GetArchitect().CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
        app.GetRenderTree()->SelectNode(NodePath{1}, true, false);
        copy(app);
    }};
    // The box turns its own loop until the watcher presses its button.
    for (int i = 0; i < 8; ++i)
        steps.push_back([](CZFXApp&) {});
    // The texts are read before the second Copy. Joining the holder makes certain that the
    // clipboard is closed when that Copy is posted.
    steps.push_back([&](CZFXApp& app) {
        whileHeld = alerts.Texts();
        running = app.GetState() == LApplication::programState_ProcessingEvents;
        release = true;
        holder.join();
        copy(app);
    });
    // Idle steps that leave the posted Copy time to run before the editor quits.
    for (int i = 0; i < 4; ++i)
        steps.push_back([](CZFXApp&) {});
    steps.push_back([](CZFXApp& app) { app.ProcessCommand(cmd_Quit, nullptr); });
    const int16_t result = RunSetup(steps);
    LApplication::SetDebugWriter(saved);
    // Reached with the thread still running if the run ended before the releasing step. Destroying
    // a joinable std::thread terminates the program, and joining without the release would never
    // return.
    if (holder.joinable()) {
        release = true;
        holder.join();
    }
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(sTimedOut);
    EXPECT_TRUE(running);
    ASSERT_EQ(whileHeld.size(), 1u);
    EXPECT_NE(whileHeld[0].find("Error Code: -100"), std::string::npos) << whileHeld[0];
    // Still one after the whole run: the second Copy showed no box.
    EXPECT_EQ(alerts.Count(), 1);
    // The failure went to the user, so nothing may have reached the debug writer.
    EXPECT_TRUE(gDropped.empty());
}
