// Faults the random-input runs found, each replayed as the steps the stream took, through the real
// windows' messages.
#include "tests/editor/EditorRunFixture.h"

#include "editor/params/CControlWindow.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/undo/CMultipleUndoer.h"
#include "framework/LGAColorSwatchControl.h"
#include "framework/LMultiPanelView.h"
#include "framework/LPageController.h"
#include "framework/LPopupButton.h"
#include "hosts/EngineServices.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/support/PostedClick.h"
#include "tests/support/TestHost.h"

// The program's allocator is replaced in another of its files; this one only uses the check.
#define FREED_BLOCK_CHECK_ALLOCATOR_ELSEWHERE
#include "tests/support/FreedBlockCheck.h"

#include <fstream>
#include <iterator>
#include <memory>

namespace {

constexpr WPARAM kUndo = 11;
constexpr WPARAM kNewTritoneFilter = 2013;
constexpr int16_t kShapeTabSet = 2000;

Bytes ContextBytes(CZFXApp& app)
{
    return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

HWND Native(LWindow* window)
{
    return window != nullptr ? window->GetNativeWindow() : nullptr;
}

struct OwnedDialogSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindOwnedDialog(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<OwnedDialogSearch*>(data);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    // Not asked to be visible: a dialog's loop shows it only once it finds its queue empty, and a
    // step timer already due is taken before that.
    if (lstrcmpA(className, "#32770") == 0 && GetWindow(window, GW_OWNER) == search->owner) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The system dialog the window owns, when one is up.
HWND DialogOwnedBy(HWND owner)
{
    OwnedDialogSearch search = {owner, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), FindOwnedDialog, LPARAM(&search));
    return search.found;
}


}  // namespace

class EditorFuzzFaultsTest : public EditorRunTest {
protected:
    void OpenDemoEffect(const std::string& name)
    {
        const std::string text = ReadText(std::string(ZFX_DEMO_EFFECTS) + "/" + name + ".txt");
        ASSERT_FALSE(text.empty()) << name;
        InstallEngineServices();
        TestHost writer;
        Bytes blob;
        std::string error;
        ASSERT_TRUE(WriteDescribedEffect(text, writer, blob, error, std::string(ZFX_DEMO_EFFECTS))) << error;
        host.SetSettingsBytes(blob.data(), int32_t(blob.size()));
    }
};

// Seed 1218 on the page turn, events 159 to 163: a new filter track, a click on a pop-up of its
// page in the control window, and a posted Undo taken by the pop-up menu's own loop. The Undo
// rebuilt the page and freed the pop-up while its menu was still up; now it waits for the menu.
TEST_F(EditorFuzzFaultsTest, UndoPostedWhileAPopupMenuOfThePageIsUpWaitsForTheMenu)
{
    OpenDemoEffect("page-turn");
    Bytes start, withFilter, afterMenu, undone;
    bool clicked = false, stillFilterWhileMenuUp = false;
    std::vector<Step> steps;
    steps.push_back([&](CZFXApp& app) {
        start = ContextBytes(app);
        app.GetRenderTree()->SelectNode(NodePath{1}, true, true);
        PostMessageA(Native(app.GetTimelineWindow()), WM_COMMAND, kNewTritoneFilter, 0);
    });
    steps.push_back([&](CZFXApp& app) {
        withFilter = ContextBytes(app);
        auto* controls = dynamic_cast<CControlWindow*>(app.GetControlWindow());
        ASSERT_NE(controls, nullptr);
        LPopupButton* popup = FindPane<LPopupButton>(controls->GetMultiPanelView()->GetCurrentPanel());
        ASSERT_NE(popup, nullptr);
        Rect frame;
        popup->CalcPortFrameRect(frame);
        PostClickAt(Native(controls), POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
        clicked = true;
    });
    // Run by the menu's loop while the pop-up's menu is up.
    steps.push_back([&](CZFXApp& app) { PostMessageA(Native(app.GetControlWindow()), WM_COMMAND, kUndo, 0); });
    steps.push_back([&](CZFXApp& app) {
        stillFilterWhileMenuUp = ContextBytes(app) == withFilter;
        EndMenu();
    });
    steps.push_back([&](CZFXApp& app) { afterMenu = ContextBytes(app); });
    steps.push_back([&](CZFXApp& app) {
        undone = ContextBytes(app);
        LPane* ok = app.GetTimelineWindow()->FindPaneByID('OK  ');
        ASSERT_NE(ok, nullptr);
        Rect frame;
        ok->CalcPortFrameRect(frame);
        PostClickAt(Native(app.GetTimelineWindow()), POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
    });
    EXPECT_EQ(RunSetup(steps), 0);
    EXPECT_FALSE(sTimedOut);
    ASSERT_TRUE(clicked);
    EXPECT_NE(withFilter, start);
    EXPECT_TRUE(stillFilterWhileMenuUp);
}

// Seed 7002 on the blur filters, events 265 and 266: a press on the shape's shadow colour opens the
// colour dialog, whose loop still takes the clicks of the other windows; a click on another track
// in the timeline rebuilt the control window's page and freed the swatch, which the dialog's OK then
// wrote to. The swatch now drops the colour picked for a page that is gone.
TEST_F(EditorFuzzFaultsTest, TrackChosenWhileTheColourDialogIsUpDropsThePickedColour)
{
    OpenDemoEffect("blur-filters");
    std::unique_ptr<FreedBlockCheck> check;
    Bytes beforeOK, afterOK;
    bool dialogUp = false, dialogGone = false, untouched = false;
    int16_t tabSetUnderDialog = 0, tabSetAfter = 0, shapeTabSet = 0;
    NodePath other;
    RGBColor shown = {};
    std::vector<Step> steps;
    steps.push_back([&](CZFXApp& app) {
        auto* controls = dynamic_cast<CControlWindow*>(app.GetControlWindow());
        ASSERT_NE(controls, nullptr);
        // The shape's page 5 holds the shadow's colour.
        for (int16_t track = 1; track <= app.GetRenderTree()->CountTracks() && shapeTabSet != kShapeTabSet; ++track) {
            app.GetRenderTree()->DeselectAll(true);
            app.GetRenderTree()->SelectNode(NodePath{track}, true, true);
            shapeTabSet = controls->GetCurrentTabSet();
            other = NodePath{int16_t(track == 1 ? 2 : 1)};
        }
        ASSERT_EQ(shapeTabSet, kShapeTabSet);
        controls->GetPageController()->SetValue(5);
        controls->Select();
    });
    steps.push_back([&](CZFXApp& app) {
        auto* controls = dynamic_cast<CControlWindow*>(app.GetControlWindow());
        auto* swatch = FindPane<LGAColorSwatchControl>(controls->GetMultiPanelView()->GetCurrentPanel());
        ASSERT_NE(swatch, nullptr);
        swatch->GetSwatchColor(shown);
        check.reset(new FreedBlockCheck);
        PostClickAt(Native(controls), CentreOf(swatch));
    });
    // Run by the colour dialog's loop.
    steps.push_back([&](CZFXApp& app) {
        dialogUp = DialogOwnedBy(Native(app.GetControlWindow())) != nullptr;
        ClickTrackName(app, other);
    });
    steps.push_back([&](CZFXApp& app) {
        tabSetUnderDialog = dynamic_cast<CControlWindow*>(app.GetControlWindow())->GetCurrentTabSet();
        beforeOK = ContextBytes(app);
        HWND dialog = DialogOwnedBy(Native(app.GetControlWindow()));
        ASSERT_NE(dialog, nullptr);
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    });
    steps.push_back([&](CZFXApp& app) {
        dialogGone = DialogOwnedBy(Native(app.GetControlWindow())) == nullptr;
        afterOK = ContextBytes(app);
        tabSetAfter = dynamic_cast<CControlWindow*>(app.GetControlWindow())->GetCurrentTabSet();
        untouched = check->Untouched();
        check.reset();
        LPane* ok = app.GetTimelineWindow()->FindPaneByID('OK  ');
        ASSERT_NE(ok, nullptr);
        PostClickAt(Native(app.GetTimelineWindow()), CentreOf(ok));
    });
    // Nothing was edited (the colour was dropped, choosing a track is no edit), so OK writes nothing
    // back and the host hears 1.
    EXPECT_EQ(RunSetup(steps), 1);
    check.reset();
    EXPECT_FALSE(sTimedOut);
    EXPECT_TRUE(dialogUp);
    // The click in the timeline took the page away under the dialog.
    EXPECT_NE(tabSetUnderDialog, shapeTabSet);
    EXPECT_TRUE(dialogGone);
    EXPECT_EQ(tabSetAfter, tabSetUnderDialog);
    // The colour went nowhere: no track took it.
    EXPECT_EQ(afterOK, beforeOK);
    EXPECT_TRUE(untouched);
}

// Seeds 7006 on the distortion (Open Settings) and 7009 on the page turn: the node a preview
// window showed was freed, and a frame change reached the player before the window closed for it;
// the window prepared its picture from the freed node. It now shows nothing of a node that is gone.
TEST_F(EditorFuzzFaultsTest, FrameChangeRightAfterNewNeverDrawsTheFreedNodesPreview)
{
    OpenDemoEffect("distortion");
    std::unique_ptr<FreedBlockCheck> check;
    bool untouched = false;
    int held = 0;
    std::vector<Step> steps;
    steps.push_back([&](CZFXApp& app) {
        const NodePath first = {1};
        app.ShowPreviewWindowForNode(&first);
    });
    steps.push_back([&](CZFXApp& app) {
        check.reset(new FreedBlockCheck);
        // New, as File > New sends it: every track goes, the window closes at the loop's next turn.
        SendMessageA(Native(app.GetTimelineWindow()), WM_COMMAND, 2, 0);
        RenderTree* document = app.GetRenderTree();
        document->SetCurrentFrame(document->GetHost()->GetCurrentFrame() + 1, false);
    });
    steps.push_back([&](CZFXApp& app) {
        untouched = check->Untouched();
        held = check->CountHeld();
        check.reset();
        app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
    });
    RunSetup(steps);
    check.reset();
    EXPECT_FALSE(sTimedOut);
    EXPECT_GT(held, 0);
    EXPECT_TRUE(untouched);
}

// Seed 7012 on the sphere: nested "Open" dialogs. A file dialog disabled only its owner, which for
// the settings files is the host's window, disabled already: so every editor window went on
// taking clicks, keys and commands under the dialog, a second Open or the editor's OK among them.
// Now each of them is disabled until the dialog is answered, and takes input again afterwards.
TEST_F(EditorFuzzFaultsTest, AFileDialogKeepsEveryEditorWindowFromInputUntilItIsAnswered)
{
    static const struct {
        WPARAM command;
        const char* name;
    } kCases[] = {{3, "Open Settings"}, {5, "Save Settings"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        OpenDemoEffect("sphere");
        std::vector<std::pair<std::string, bool>> under, after;
        bool dialogUp = false, dialogGone = false;
        Bytes before, afterCancel;
        auto states = [](CZFXApp& app) {
            std::vector<std::pair<std::string, bool>> list;
            const std::pair<const char*, LWindow*> windows[] = {{"timeline", app.GetTimelineWindow()},
                                                                {"controls", app.GetControlWindow()},
                                                                {"preview", app.GetPreviewWindow()},
                                                                {"tools", app.GetToolWindow()}};
            for (const auto& w : windows)
                if (w.second != nullptr && IsWindowVisible(Native(w.second)))
                    list.emplace_back(w.first, IsWindowEnabled(Native(w.second)) != FALSE);
            return list;
        };
        std::vector<Step> steps;
        steps.push_back([&](CZFXApp& app) {
            before = ContextBytes(app);
            // As the File menu's item sends it.
            PostMessageA(Native(app.GetTimelineWindow()), WM_COMMAND, c.command, 0);
        });
        // Run by the dialog's loop.
        steps.push_back([&](CZFXApp& app) {
            HWND dialog = DialogOwnedBy(parent);
            dialogUp = dialog != nullptr;
            under = states(app);
            if (dialog != nullptr)
                PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
        });
        steps.push_back([&](CZFXApp& app) {
            dialogGone = DialogOwnedBy(parent) == nullptr;
            after = states(app);
            afterCancel = ContextBytes(app);
            LPane* ok = app.GetTimelineWindow()->FindPaneByID('OK  ');
            ASSERT_NE(ok, nullptr);
            PostClickAt(Native(app.GetTimelineWindow()), CentreOf(ok));
        });
        EXPECT_EQ(RunSetup(steps), 1);
        EXPECT_FALSE(sTimedOut);
        EXPECT_TRUE(dialogUp);
        EXPECT_TRUE(dialogGone);
        ASSERT_GE(under.size(), 3u);
        for (const auto& w : under)
            EXPECT_FALSE(w.second) << w.first << " took input under the dialog";
        ASSERT_EQ(after.size(), under.size());
        for (const auto& w : after)
            EXPECT_TRUE(w.second) << w.first << " stayed disabled after Cancel";
        EXPECT_EQ(afterCancel, before);
    }
}
