// Faults the random-input runs found, each replayed as the steps the stream took, through the real
// windows' messages.
#include "tests/editor/EditorRunFixture.h"

#include "editor/params/CControlWindow.h"
#include "editor/undo/CMultipleUndoer.h"
#include "framework/LMultiPanelView.h"
#include "framework/LPopupButton.h"
#include "hosts/EngineServices.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/support/PostedClick.h"
#include "tests/support/TestHost.h"

#include <fstream>
#include <iterator>

namespace {

constexpr WPARAM kUndo = 11;
constexpr WPARAM kNewTritoneFilter = 2013;

Bytes ContextBytes(CZFXApp& app)
{
    return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first pane of type T under the view, depth first.
template <typename T>
T* FindPane(LView* view)
{
    for (int32_t i = 1; view != nullptr && i <= view->CountSubPanes(); ++i) {
        LPane* pane = view->GetSubPaneAt(i);
        if (auto* typed = dynamic_cast<T*>(pane))
            return typed;
        if (T* found = FindPane<T>(dynamic_cast<LView*>(pane)))
            return found;
    }
    return nullptr;
}

HWND Native(LWindow* window)
{
    return window != nullptr ? window->GetNativeWindow() : nullptr;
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
