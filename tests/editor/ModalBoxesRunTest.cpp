// A box the editor brings up (a question, an alert, the colour dialog) runs its own loop. Until it
// is answered no other editor window may take the user's input: a click on the timeline's OK under
// "Save changes?" closed the editor beneath the box, and a click under the colour dialog could
// take away the swatch waiting for it. The user's clicks are posted through the input gate, which
// drops what the system would refuse a disabled window.
#include "tests/editor/EditorRunFixture.h"
#include "tests/editor/UserInputGate.h"

#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CControlWindow.h"
#include "framework/LGAColorSwatchControl.h"
#include "framework/LMultiPanelView.h"
#include "framework/LPageController.h"
#include "hosts/EngineServices.h"
#include "testhosts/effects/EffectDescription.h"
#include "tests/support/ModalBoxProbe.h"
#include "tests/support/TestHost.h"

#include <fstream>
#include <iterator>
#include <utility>

namespace {

constexpr int32_t kOpacity = 3;
constexpr int16_t kShapeTabSet = 2000;
constexpr WPARAM kNew = 2;

typedef std::vector<std::pair<std::string, bool>> WindowStates;
typedef std::function<void(CZFXApp&, UserInputGate&)> UserStep;

Bytes ContextBytes(CZFXApp& app)
{
    return WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
}

HWND Native(LWindow* window)
{
    return window != nullptr ? window->GetNativeWindow() : nullptr;
}

// Whether each shown editor window takes input.
WindowStates States(CZFXApp& app)
{
    WindowStates list;
    const std::pair<const char*, LWindow*> windows[] = {{"timeline", app.GetTimelineWindow()},
                                                        {"controls", app.GetControlWindow()},
                                                        {"preview", app.GetPreviewWindow()},
                                                        {"tools", app.GetToolWindow()}};
    for (const auto& w : windows)
        if (w.second != nullptr && IsWindowVisible(Native(w.second)))
            list.emplace_back(w.first, IsWindowEnabled(Native(w.second)) != FALSE);
    return list;
}

void GatedClick(UserInputGate& gate, HWND window, POINT client)
{
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM where = MAKELPARAM(client.x, client.y);
    gate.Post(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    gate.Post(window, WM_LBUTTONUP, 0, where);
}

// A click on the timeline's OK, which ends the editor keeping its edits.
bool ClickTimelineOK(CZFXApp& app, UserInputGate& gate)
{
    LWindow* timeline = app.GetTimelineWindow();
    LPane* ok = timeline != nullptr ? timeline->FindPaneByID('OK  ') : nullptr;
    if (ok == nullptr)
        return false;
    GatedClick(gate, Native(timeline), CentreOf(ok));
    return true;
}

CBroadcastEditField* OpacityField(CZFXApp& app)
{
    auto* controls = dynamic_cast<CControlWindow*>(app.GetControlWindow());
    if (controls == nullptr || controls->GetMultiPanelView() == nullptr)
        return nullptr;
    CParamSliderView* slider = FindSlider(controls->GetMultiPanelView()->GetCurrentPanel(), kOpacity);
    return slider != nullptr ? slider->GetValueField() : nullptr;
}

void ClickOpacityField(CZFXApp& app, UserInputGate& gate)
{
    CBroadcastEditField* field = OpacityField(app);
    ASSERT_NE(field, nullptr);
    GatedClick(gate, Native(app.GetControlWindow()), CentreOf(field));
}

// The characters as typed into the field, then Return.
UserStep TypeIntoOpacity(const std::string& text)
{
    return [text](CZFXApp& app, UserInputGate& gate) {
        CBroadcastEditField* field = OpacityField(app);
        ASSERT_NE(field, nullptr);
        for (char c : text + "\r")
            gate.Post(field->GetEditControl(), WM_CHAR, WPARAM(uint8_t(c)), 1);
    };
}

// The shape's page 5, which holds its shadow's colour swatch.
void ShowShapeShadowPage(CZFXApp& app, UserInputGate&)
{
    auto* controls = dynamic_cast<CControlWindow*>(app.GetControlWindow());
    ASSERT_NE(controls, nullptr);
    for (int16_t track = 1; track <= app.GetRenderTree()->CountTracks() && controls->GetCurrentTabSet() != kShapeTabSet;
         ++track) {
        app.GetRenderTree()->DeselectAll(true);
        app.GetRenderTree()->SelectNode(NodePath{track}, true, true);
    }
    ASSERT_EQ(controls->GetCurrentTabSet(), kShapeTabSet);
    controls->GetPageController()->SetValue(5);
    controls->Select();
}

void ClickSwatch(CZFXApp& app, UserInputGate& gate)
{
    auto* controls = dynamic_cast<CControlWindow*>(app.GetControlWindow());
    ASSERT_NE(controls, nullptr);
    auto* swatch = FindPane<LGAColorSwatchControl>(controls->GetMultiPanelView()->GetCurrentPanel());
    ASSERT_NE(swatch, nullptr);
    GatedClick(gate, Native(controls), CentreOf(swatch));
}

}  // namespace

class ModalBoxesRunTest : public EditorRunTest {
protected:
    void OpenDemoEffect(const std::string& name)
    {
        std::ifstream in(std::string(ZFX_DEMO_EFFECTS) + "/" + name + ".txt", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << name;
        InstallEngineServices();
        TestHost writer;
        Bytes blob;
        std::string error;
        ASSERT_TRUE(WriteDescribedEffect(text, writer, blob, error, std::string(ZFX_DEMO_EFFECTS))) << error;
        host.SetSettingsBytes(blob.data(), int32_t(blob.size()));
    }
};

TEST_F(ModalBoxesRunTest, NoEditorWindowTakesAClickWhileABoxIsUpAndAllDoOnceItIsAnswered)
{
    const struct {
        const char* name;
        const char* effect;  // a demo effect, or the default one
        std::vector<UserStep> raise;  // the user's steps that bring the box up
        int answer;
    } kCases[] = {
        {"Save changes? on New after an edit",
         nullptr,
         {[](CZFXApp& app, UserInputGate&) { ClickTrackName(app, NodePath{1}); }, ClickOpacityField,
          TypeIntoOpacity("55"),
          // As the File menu's item sends it.
          [](CZFXApp& app, UserInputGate&) { PostMessageA(Native(app.GetTimelineWindow()), WM_COMMAND, kNew, 0); }},
         IDCANCEL},
        {"range alert on a typed 99999",
         nullptr,
         {[](CZFXApp& app, UserInputGate&) { ClickTrackName(app, NodePath{1}); }, ClickOpacityField,
          TypeIntoOpacity("99999")},
         IDOK},
        {"colour dialog of a swatch", "blur-filters", {ShowShapeShadowPage, ClickSwatch}, IDCANCEL},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        if (c.effect != nullptr)
            OpenDemoEffect(c.effect);
        UserInputGate gate(true);
        HWND box = nullptr;
        bool okClicked = false, stillOpen = false, boxStillUp = false, boxGone = false, endClicked = false;
        WindowStates under, after;
        Bytes edited, afterClick, hostUnder, hostAfterClick, afterAnswer;
        std::vector<Step> steps;
        for (const UserStep& step : c.raise)
            steps.push_back([&gate, step](CZFXApp& app) { step(app, gate); });
        // Run by the box's loop.
        steps.push_back([&](CZFXApp& app) {
            box = ModalBoxProbe::ThreadDialog();
            under = States(app);
            edited = ContextBytes(app);
            hostUnder = SettingsBytes();
            okClicked = ClickTimelineOK(app, gate);
        });
        steps.push_back([&](CZFXApp& app) {
            HWND timeline = Native(app.GetTimelineWindow());
            stillOpen = timeline != nullptr && IsWindowVisible(timeline);
            boxStillUp = box != nullptr && IsWindow(box);
            if (app.GetContext() != nullptr)
                afterClick = ContextBytes(app);
            hostAfterClick = SettingsBytes();
            if (boxStillUp)
                PostMessageA(box, WM_COMMAND, MAKEWPARAM(c.answer, BN_CLICKED), LPARAM(GetDlgItem(box, c.answer)));
        });
        steps.push_back([&](CZFXApp& app) {
            boxGone = ModalBoxProbe::ThreadDialog() == nullptr;
            after = States(app);
            if (app.GetContext() != nullptr)
                afterAnswer = ContextBytes(app);
            // Taken now: the run ends by it.
            endClicked = ClickTimelineOK(app, gate);
        });
        RunSetup(steps);
        EXPECT_FALSE(sTimedOut) << "the OK after the answer did not end the editor";
        EXPECT_NE(box, nullptr);
        EXPECT_TRUE(okClicked);
        EXPECT_GE(under.size(), 3u);
        for (const auto& w : under)
            EXPECT_FALSE(w.second) << w.first << " took input under the box";
        EXPECT_GE(gate.Dropped(), 2u);
        EXPECT_TRUE(stillOpen) << "the click under the box ended the editor";
        EXPECT_TRUE(boxStillUp);
        EXPECT_EQ(afterClick, edited);
        EXPECT_EQ(hostAfterClick, hostUnder);
        EXPECT_TRUE(boxGone);
        EXPECT_EQ(after.size(), under.size());
        for (const auto& w : after)
            EXPECT_TRUE(w.second) << w.first << " stayed disabled after the answer";
        // Cancel on the question keeps the edit; OK on the alert and Cancel on the colour change nothing.
        EXPECT_EQ(afterAnswer, edited);
        EXPECT_TRUE(endClicked);
    }
}
