// Whole editor runs under a seeded stream of random user input (see EditorFuzzRun.h).
//
// The suite runs a short stream over two demo effects (its own test entry, with the system's heap
// checking). make fuzz sets the variables below for a long one:
//   ZFX_EDITOR_FUZZ_SEED     first seed (each effect takes the next)
//   ZFX_EDITOR_FUZZ_EVENTS   events per effect
//   ZFX_EDITOR_FUZZ_EFFECTS  comma-separated demo effect names, "default" for the default effect
//   ZFX_EDITOR_FUZZ_WIDE     1: typed numbers also negative, huge and 300 digits long
//   ZFX_EDITOR_FUZZ_STRICT_UNDO  1: an Undo-all or Redo-all byte mismatch fails the run (make fuzz);
//                            the suite reports them while known ones are open
//   ZFX_EDITOR_FUZZ_STRICT_LEAKS 1: objects a closed editor left past the bound fail the run (make
//                            fuzz); the suite reports them while a known one is open
//   ZFX_EDITOR_FUZZ_SECONDS  when set, each effect's stream ends after this time even short of its
//                            events (the run then ends as at the stream's end)
//   ZFX_EDITOR_FUZZ_TRACE    when set, the last events after every block of them; "all": every event
//                            as it is sent, marked where nothing was left to undo before it
#include "tests/editor/EditorFuzzRun.h"
#include "port/StThreadWindowsHeld.h"
#include "tests/support/FileDialogWatcher.h"

using namespace editor_fuzz;

namespace {

EditorInputDriver::Options FullStream(bool wide)
{
    EditorInputDriver::Options options;
    options.full = true;
    options.wideNumbers = wide;
    return options;
}

Checks AllChecks()
{
    Checks checks;
    checks.strictUndo = EnvNumber("ZFX_EDITOR_FUZZ_STRICT_UNDO", 0) != 0;
    checks.strictLeaks = EnvNumber("ZFX_EDITOR_FUZZ_STRICT_LEAKS", 0) != 0;
    checks.freedBlocks = true;
    checks.seconds = EnvNumber("ZFX_EDITOR_FUZZ_SECONDS", 0);
    return checks;
}

}  // namespace

TEST_F(EditorFuzzRunTest, RandomInputNeverCrashesHangsLeaksOrLosesUndoneBytes)
{
    uint32_t seed = EnvNumber("ZFX_EDITOR_FUZZ_SEED", 4101);
    const uint64_t events = EnvNumber("ZFX_EDITOR_FUZZ_EVENTS", 600);
    const bool wide = EnvNumber("ZFX_EDITOR_FUZZ_WIDE", 1) != 0;
    std::stringstream effects(EnvText("ZFX_EDITOR_FUZZ_EFFECTS", "sphere,page-turn"));
    for (std::string effect; std::getline(effects, effect, ',');) {
        SCOPED_TRACE(effect);
        const Outcome o = Drive(effect, seed, events, FullStream(wide), AllChecks());
        EXPECT_EQ(o.failure, "") << "effect " << effect;
        if (EnvNumber("ZFX_EDITOR_FUZZ_SECONDS", 0) == 0) {
            EXPECT_EQ(o.events, events);
        }
        EXPECT_TRUE(o.reachedEnd);
        if (o.reachedEnd) {
            EXPECT_EQ(RenderHandedBack(), 0) << "effect " << effect << ", seed " << seed;
        }
        ++seed;
    }
}

// The first event at which two runs' streams part, with the events around it; empty when they
// are the same.
static std::string Parting(const Outcome& a, const Outcome& b)
{
    size_t i = 0;
    while (i < a.all.size() && i < b.all.size() && a.all[i] == b.all[i])
        ++i;
    if (i == a.all.size() && i == b.all.size())
        return "";
    std::string text = "the streams part at event " + std::to_string(i + 1) + ":\n";
    for (size_t k = i >= 4 ? i - 4 : 0; k < i + 3; ++k)
        text += "  " + (k < a.all.size() ? a.all[k] : std::string("-")) + "  |  " +
                (k < b.all.size() ? b.all[k] : std::string("-")) + "\n";
    return text;
}

// A failure replays: the same seed sends the same events to an editor started the same way, here
// once after a first editor of the process and once after a whole stream.
TEST_F(EditorFuzzRunTest, ASeedGivesTheSameStreamAgain)
{
    const uint32_t events = EnvNumber("ZFX_EDITOR_FUZZ_EVENTS", 200);
    EditorInputDriver::Options options = FullStream(true);
    options.keepAll = true;
    const Outcome first = Drive("sphere", 4101, events, options, Checks());
    const Outcome again = Drive("sphere", 4101, events, options, Checks());
    EXPECT_EQ(first.failure, "");
    EXPECT_EQ(Parting(first, again), "");
    EXPECT_EQ(again.events, first.events);
    EXPECT_EQ(again.digest, first.digest);
    EXPECT_EQ(again.dialogs, first.dialogs);
    // Another seed is another stream.
    DeletePreferences();
    EXPECT_NE(Drive("sphere", 4102, 200, FullStream(true), Checks()).digest, first.digest);
}

// Found by the stream (seed 1217 on the sphere, event 88): the About box's close box destroyed the
// box and left its modal loop running, every editor window disabled and nothing left to answer.
TEST_F(EditorFuzzRunTest, TheAboutBoxsCloseBoxEndsItsModalLoop)
{
    const Outcome o = Drive("sphere", 1217, 88, false);
    EXPECT_EQ(o.failure, "");
    EXPECT_EQ(o.events, 88u);
    EXPECT_TRUE(o.reachedEnd);
}

// Found by the stream (seed 4102 on the page turn, after 4101 on the sphere): the Preferences
// window, its fields and menus outlived the editor that opened it, one more set with each run.
TEST_F(EditorFuzzRunTest, AClosedEditorLeavesNoWindowOfItsOwn)
{
    auto run = [this] {
        // The first click on OK brings the timeline forward over the Preferences window, the
        // second presses it.
        const Step clickOK = [](CZFXApp& app) {
            EXPECT_NE(FindWindowA(nullptr, "Preferences"), nullptr);
            const RECT ok = PaneRect(app.GetTimelineWindow(), 'OK  ');
            PostClickAt(app.GetTimelineWindow()->GetNativeWindow(), POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2});
        };
        const std::vector<Step> steps = {
            [](CZFXApp& app) {
                PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXPreferences, 0);
            },
            [](CZFXApp&) {}, clickOK, [](CZFXApp&) {}, clickOK};
        std::vector<Step> all = steps;
        all.resize(60, [](CZFXApp&) {});
        RunSetup(all);
        PumpPostedMessages();
    };
    // The first run makes what the process keeps for later ones.
    run();
    const Objects before = ListObjects();
    run();
    EXPECT_EQ(FindWindowA(nullptr, "Preferences"), nullptr);
    const std::string left = NewObjects(before, ListObjects());
    EXPECT_EQ(left.find("window"), std::string::npos) << left;
    EXPECT_EQ(left.find("menu"), std::string::npos) << left;
}

// Found by the stream (seed 1300 on the default effect): a stream whose last edit the user undid
// left a step to redo, and Redo-all went past the bytes the end step had taken before undoing.
TEST_F(EditorFuzzRunTest, AnEditTheStreamLeftUndoneIsRedoneBeforeTheUndoing)
{
    Outcome o;
    gShared.outcome = &o;
    gShared.checks = Checks();
    gShared.checks.strictUndo = true;
    bool undone = false;
    RunSetup({
        [](CZFXApp& app) {
            gShared.start = TakeState(app);
            app.GetRenderTree()->SelectNode(NodePath{1}, true, false);
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, 2001 /* a new filter track */, 0);
        },
        [](CZFXApp& app) { PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_Undo, 0); },
        [&](CZFXApp& app) {
            undone = Enabled(app, CMultipleUndoer::cmd_Redo);
            UndoAllRedoAll(app);
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    gShared.outcome = nullptr;
    EXPECT_TRUE(undone);
    EXPECT_TRUE(o.undoMatches);
    EXPECT_TRUE(o.redoMatches);
    EXPECT_EQ(o.failure, "");
}

// Found by the stream (seed 1302 on the colour correction): the stream opened a settings file after
// edits, and Undo-all stopped at the state before the load, as Open Settings keeps only its own
// step. The run compares Undo-all there, not with the stream's start: here an edit, saved, then a
// file opened through the real dialog with the run's bookkeeping for an answer to it.
TEST_F(EditorFuzzRunTest, UndoAllAfterASettingsLoadIsComparedWithTheStateBeforeTheLoad)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string loaded = std::string(temp) + "zfx-undo-all-loaded.zfx";
    const std::string saved = std::string(temp) + "zfx-undo-all-before-load.zfx";
    DeleteFileA(saved.c_str());
    const Bytes other = EffectBytes("colour-filters");
    ASSERT_FALSE(other.empty());
    std::ofstream(loaded, std::ios::binary)
        .write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
    std::unique_ptr<FileDialogWatcher> chooser;
    const Bytes settings = EffectBytes("colour-correction");
    host.SetSettingsBytes(settings.data(), int32_t(settings.size()));
    Outcome o;
    gShared.outcome = &o;
    gShared.checks = Checks();
    gShared.checks.strictUndo = true;
    bool edited = false;
    RunSetup({
        [](CZFXApp& app) {
            app.GetRenderTree()->SetCurrentFrame(7, false);
            ClickTrackName(app, NodePath{1});
        },
        [](CZFXApp& app) {
            gShared.start = TakeState(app);
            gShared.answerEvent = 0;
            if (!app.GetRenderTree()->HasListener(&gLoadWatch))
                app.GetRenderTree()->AddListener(&gLoadWatch);
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, 1020 /* New KeyFrame */, 0);
        },
        [&](CZFXApp& app) {
            edited = Enabled(app, cmd_Undo);
            // Saved first, so that the open asks no question about the edit.
            chooser.reset(new FileDialogWatcher(saved));
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXSaveSettings, 0);
        },
        [](CZFXApp&) {}, [](CZFXApp&) {}, [](CZFXApp&) {}, [](CZFXApp&) {}, [](CZFXApp&) {},
        [&](CZFXApp& app) {
            chooser.reset();
            gShared.beforeAnswer = TakeState(app);
            gShared.answerEvent = 3;
            chooser.reset(new FileDialogWatcher(loaded));
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXOpenSettings, 0);
        },
        [](CZFXApp&) {}, [](CZFXApp&) {}, [](CZFXApp&) {}, [](CZFXApp&) {}, [](CZFXApp&) {},
        [&](CZFXApp& app) {
            UndoAllRedoAll(app);
            app.GetRenderTree()->RemoveListener(&gLoadWatch);
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    gShared.outcome = nullptr;
    chooser.reset();
    DeleteFileA(loaded.c_str());
    DeleteFileA(saved.c_str());
    EXPECT_TRUE(edited);
    EXPECT_EQ(o.baselineLoad, 3u);
    EXPECT_TRUE(o.undoMatches);
    EXPECT_TRUE(o.redoMatches);
    EXPECT_EQ(o.failure, "");
}

// Found by the long run (seeds 7201 to 7212, 100,000 events): the stream clicked only in the
// timeline, control, preview and tool windows, so every Preferences and Media Files window it
// opened stayed open, and the windows, menus and objects grew with the events. The windows a user
// opened are among those the stream clicks in, in the order it met them; while a modal window
// holds the editor they are not, so that the modal one is answered.
TEST_F(EditorFuzzRunTest, TheStreamReachesTheWindowsAUserOpenedButNotPastAModalOne)
{
    std::vector<std::string> reached, underModal;
    auto titles = [](const std::vector<HWND>& windows) {
        std::vector<std::string> names;
        for (size_t i = 1; i < windows.size(); ++i) {
            char title[64] = {};
            GetWindowTextA(windows[i], title, sizeof title);
            names.push_back(title);
        }
        return names;
    };
    std::vector<Step> steps = {[](CZFXApp& app) {
        HWND timeline = app.GetTimelineWindow()->GetNativeWindow();
        PostMessageA(timeline, WM_COMMAND, cmd_ZFXPreferences, 0);
        PostMessageA(timeline, WM_COMMAND, cmd_ZFXMediaFilesWindow, 0);
        PostMessageA(timeline, WM_COMMAND, cmd_ZFXPreferences, 0);  // brings the open one forward
        PostMessageA(timeline, WM_COMMAND, cmd_ZFXMediaFilesWindow, 0);
    }};
    steps.resize(6, [](CZFXApp&) {});
    steps.push_back([&](CZFXApp& app) {
        gMetWindows.clear();
        std::vector<HWND> windows = {app.GetTimelineWindow()->GetNativeWindow()};
        for (LWindow* w : {app.GetControlWindow(), app.GetPreviewWindow(), app.GetToolWindow()})
            if (w != nullptr)
                windows.push_back(w->GetNativeWindow());
        const size_t own = windows.size();
        AddOtherWindows(windows);
        reached = titles(std::vector<HWND>(windows.begin() + long(own) - 1, windows.end()));
        {
            // As a modal box holds them: the others held, its owner disabled by the box itself.
            const StThreadWindowsHeld held(windows[0]);
            EnableWindow(windows[0], FALSE);
            windows.resize(own);
            AddOtherWindows(windows);
            underModal = titles(std::vector<HWND>(windows.begin() + long(own) - 1, windows.end()));
            EnableWindow(windows[0], TRUE);
        }
        app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
    });
    RunSetup(steps);
    std::sort(reached.begin(), reached.end());
    EXPECT_EQ(reached, (std::vector<std::string>{"Media Files", "Preferences"}));
    EXPECT_TRUE(underModal.empty());
}

// Found by the stream (seed 7008 on the keys and noise, 2000 events): the stream ended with the
// Open dialog up, and the end step answered it as the stream would, with more events, one of them
// a file that loaded over the effect. The end step leaves a dialog with Cancel instead, outside the
// stream's count, and the effect stays as it was.
TEST_F(EditorFuzzRunTest, TheEndStepLeavesAnOpenDialogWithoutAnswerOrEventOfTheStream)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string other = std::string(temp) + "zfx-end-step-other.zfx";
    const Bytes otherBytes = EffectBytes("colour-filters");
    ASSERT_FALSE(otherBytes.empty());
    std::ofstream(other, std::ios::binary)
        .write(reinterpret_cast<const char*>(otherBytes.data()), std::streamsize(otherBytes.size()));
    EditorInputDriver::Options options = FullStream(true);
    options.fileNames.assign(8, other);
    EditorInputDriver driver(7008, options);
    Outcome o;
    gShared.outcome = &o;
    gShared.driver = &driver;
    gShared.target = 0;  // the stream is done
    gShared.stuckSince = 0;
    Bytes start, after;
    bool up = false, stillUp = true;
    std::vector<Step> steps = {[&](CZFXApp& app) {
        start = ContextBytes(app);
        PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXOpenSettings, 0);
    }};
    steps.resize(10, [](CZFXApp&) {});
    steps.push_back([&](CZFXApp& app) {
        up = FileDialogUp();
        EditorInputDriver::Windows windows;
        windows.editor.push_back(app.GetTimelineWindow()->GetNativeWindow());
        Choose(app, app.GetTimelineWindow(), windows);
    });
    steps.resize(21, [](CZFXApp&) {});
    steps.push_back([&](CZFXApp& app) {
        stillUp = FileDialogUp();
        after = ContextBytes(app);
        app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
    });
    RunSetup(steps);
    gShared.outcome = nullptr;
    gShared.driver = nullptr;
    DeleteFileA(other.c_str());
    EXPECT_TRUE(up);
    EXPECT_FALSE(stillUp);
    EXPECT_EQ(driver.Events(), 0u);
    EXPECT_FALSE(o.reachedEnd);
    EXPECT_TRUE(after == start);
}

// Found by the stream (seed 1302 on the colour correction, 4960 events; seed 7009 on the page
// turn, 996): a click selected another track after a new keyframe, or Save Settings named the
// effect after its file, and Undo took back the keyframe but not the click's selection or the
// save's name, which the effect's bytes carry. Undo-all is held to the edits; the rest is told.
TEST_F(EditorFuzzRunTest, UndoAllIsHeldToTheEditsNotToTheMarksOfLaterClicksOrTheNameOfASave)
{
    char temp[MAX_PATH] = {};
    GetTempPathA(sizeof temp, temp);
    const std::string saved = std::string(temp) + "zfx-undo-all-saved.zfx";
    DeleteFileA(saved.c_str());
    std::unique_ptr<FileDialogWatcher> chooser;
    std::string savedName;
    const Bytes settings = EffectBytes("colour-correction");
    host.SetSettingsBytes(settings.data(), int32_t(settings.size()));
    Outcome o;
    gShared.outcome = &o;
    gShared.checks = Checks();
    gShared.checks.strictUndo = true;
    bool edited = false, secondSelected = false;
    RunSetup({
        [](CZFXApp& app) {
            app.GetRenderTree()->SetCurrentFrame(7, false);
            ClickTrackName(app, NodePath{1});
        },
        [](CZFXApp& app) {
            gShared.start = TakeState(app);
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, 1020 /* New KeyFrame */, 0);
        },
        [&](CZFXApp& app) {
            edited = Enabled(app, cmd_Undo);
            ClickTrackName(app, NodePath{2});
        },
        [&](CZFXApp& app) {
            secondSelected = app.GetRenderTree()->IsNodeSelected(NodePath{2}) &&
                             !app.GetRenderTree()->IsNodeSelected(NodePath{1});
            chooser.reset(new FileDialogWatcher(saved));
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXSaveSettings, 0);
        },
        [](CZFXApp&) {}, [](CZFXApp&) {}, [](CZFXApp&) {}, [](CZFXApp&) {}, [](CZFXApp&) {},
        [&](CZFXApp& app) {
            const StringPtr name = app.GetContext()->GetName();
            savedName.assign(reinterpret_cast<const char*>(name) + 1, name[0]);
            UndoAllRedoAll(app);
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    gShared.outcome = nullptr;
    chooser.reset();
    DeleteFileA(saved.c_str());
    EXPECT_TRUE(edited);
    EXPECT_TRUE(secondSelected);
    EXPECT_EQ(savedName, "zfx-undo-all-saved");
    EXPECT_EQ(o.undos, 1);
    EXPECT_TRUE(o.undoMatches);
    EXPECT_TRUE(o.undoMarksDiffer);
    EXPECT_TRUE(o.redoMatches);
    EXPECT_EQ(o.failure, "");
}

// Found by the stream (seed 7002 on the blur filters, 2000 events): the effect came with a track
// still locked by a drag, the end of a later drag or paste cleared every lock of the tree, and no
// Undo puts a lock back. The lock is no edit: Undo-all is held to the rest and the lock is told.
TEST_F(EditorFuzzRunTest, UndoAllIsNotHeldToADragLockClearedFromTheWholeTree)
{
    Bytes settings;
    bool locked = false, unlocked = false;
    Outcome o;
    gShared.outcome = &o;
    gShared.checks = Checks();
    gShared.checks.strictUndo = true;
    {
        // An effect whose second track holds the lock, as a file saved during a drag has it.
        RunSetup({
            [&](CZFXApp& app) {
                RenderTreeNode* track = app.GetRenderTree()->FindNodeByPath(NodePath{2});
                ASSERT_NE(track, nullptr);
                track->SetFlag(RenderTreeNode::kProtected, true);
                settings = ContextBytes(app);
                app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
            },
        });
    }
    ASSERT_FALSE(settings.empty());
    host.SetSettingsBytes(settings.data(), int32_t(settings.size()));
    RunSetup({
        [&](CZFXApp& app) {
            RenderTreeNode* track = app.GetRenderTree()->FindNodeByPath(NodePath{2});
            locked = track != nullptr && track->HasFlag(RenderTreeNode::kProtected);
            app.GetRenderTree()->SetCurrentFrame(7, false);
            ClickTrackName(app, NodePath{1});
        },
        [](CZFXApp& app) {
            gShared.start = TakeState(app);
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, 1020 /* New KeyFrame */, 0);
        },
        [&](CZFXApp& app) {
            // What the end of a track drag or a paste does to the whole tree, with no undo step.
            app.GetRenderTree()->LockSelection(false);
            RenderTreeNode* track = app.GetRenderTree()->FindNodeByPath(NodePath{2});
            unlocked = Enabled(app, cmd_Undo) && track != nullptr && !track->HasFlag(RenderTreeNode::kProtected);
            UndoAllRedoAll(app);
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    gShared.outcome = nullptr;
    EXPECT_TRUE(locked);
    EXPECT_TRUE(unlocked);
    EXPECT_TRUE(o.undoMatches);
    EXPECT_TRUE(o.undoMarksDiffer);
    EXPECT_TRUE(o.redoMatches);
    EXPECT_EQ(o.failure, "");
}
