// The control window on an effect of its own: which tabs and panels a selection gets, and the
// undo steps that the views' edits leave. The window is made from its view resource, as the
// application makes it, under the test application's commander and undoer.
#include "editor/app/EditorClassRegistry.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CColorPickerControl.h"
#include "editor/params/CParamColorView.h"
#include "editor/params/CControlWindow.h"
#include "editor/params/CInterpolationButton.h"
#include "editor/params/CMediaView.h"
#include "editor/params/CParamSliderView.h"
#include "editor/params/CParamView.h"
#include "engine/FilterCatalogue.h"
#include "filters/framework/AEPluginFilter.h"
#include "filters/framework/PluginFilterHandler.h"
#include "framework/LMultiPanelView.h"
#include "framework/LPageController.h"
#include "testhosts/MessageBoxWatcher.h"
#include "tests/editor/TestWindows.h"
#include "editor/undo/TrackActions.h"
#include "tests/editor/UndoFixture.h"
#include "tests/support/FreedBlockCheck.h"
#include "tests/support/PostedClick.h"
#include "engine/KeyFrameList.h"
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<std::string> Titles;

// Hosted plug-ins without a plug-in: named by their module id.
class NamedHandler : public PluginFilterHandler {
public:
    explicit NamedHandler(uint8_t id) : mId(id) {}
    void LoadPlugin() override {}
    void Read(Stream&) override {}
    void Write(Stream&) override {}
    void GetPluginName(Str255 out) override
    {
        const std::string name = mId == 42 ? "Tinter" : "Smear";
        out[0] = uint8_t(name.size());
        std::memcpy(out + 1, name.data(), name.size());
    }

private:
    uint8_t mId;
};

PluginFilterHandler* MakeNamedHandler(Host*, BaseTrack*, uint8_t id)
{
    return new NamedHandler(id);
}

BaseFilter* MakeRecording(Host* host, Stream* stream, BaseTrack* owner)
{
    return new RecordingFilter(host, stream, owner);
}

BaseFilter* MakeSlot(Host* host, Stream* stream, BaseTrack* owner, uint8_t number)
{
    return new AEPluginFilter(host, stream, owner, number);
}

const FilterCatalogueEntry kEntries[] = {{RecordingFilter::kNumber, MakeRecording}};
const FilterCatalogue kCatalogue(kEntries, 1, MakeSlot);

std::string Text(ConstStr255Param p)
{
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
}

// The effect, top to bottom: (1) and (2) flat shapes, (3) a filter track with no pages, (4) and
// (5) hosted plug-in tracks.
class ControlWindowTest : public UndoFixture {
protected:
    void SetUp() override
    {
        UndoFixture::SetUp();
        mSavedCatalogue = FilterCatalogue::Install(&kCatalogue);
        InstallPluginFilterHandlerMaker(MakeNamedHandler);
        mSavedInstance = RegisterForTestWindows();
        RegisterEditorClasses();
        Tracks().CreateTrack('shap', kShapeFlat, 1);
        Tracks().CreateTrack('shap', kShapeFlat, 2);
        Tracks().CreateTrack('filt', RecordingFilter::kNumber, 3);
        Tracks().CreateTrack('filt', 42, 4);
        Tracks().CreateTrack('filt', 43, 5);
        Doc().DeselectAll(false);
        for (int32_t i = 1; i <= 5; ++i)
            Node({i})->SetFlag(RenderTreeNode::kExpanded, false);
        LWindow* made = LWindow::CreateWindow(1, application.get());
        window.reset(dynamic_cast<CControlWindow*>(made));
        ASSERT_NE(window, nullptr);
        window->SetRenderTree(document.get());
        spy.Take();
    }
    void TearDown() override
    {
        window.reset();
        SetModuleInstance(mSavedInstance);
        InstallPluginFilterHandlerMaker(nullptr);
        FilterCatalogue::Install(mSavedCatalogue);
        UndoFixture::TearDown();
    }

    void Select(const NodePath& path)
    {
        Doc().DeselectAll(false);
        if (!path.empty())
            Doc().SelectNode(path, true, false);
        Doc().BroadcastMessage(msg_NodeSelectionChanged);
    }
    Titles TabTitles()
    {
        Titles titles;
        LPageController* tabs = window->GetPageController();
        for (int16_t i = 1; i <= tabs->CountPages(); ++i) {
            Str255 title;
            titles.push_back(Text(tabs->GetPageTitle(i, title)));
        }
        return titles;
    }
    LMultiPanelView* Panels() { return window->GetMultiPanelView(); }
    // The first parameter view bound to the parameter on the shown panel.
    template <typename T = CParamView>
    T* ViewOf(int32_t param, LView* in = nullptr)
    {
        LView* view = in != nullptr ? in : Panels()->GetCurrentPanel();
        for (int32_t i = 1; view != nullptr && i <= view->CountSubPanes(); ++i) {
            LPane* pane = view->GetSubPaneAt(i);
            if (auto* typed = dynamic_cast<T*>(pane); typed != nullptr && pane->GetUserCon() == param)
                return typed;
            if (auto* inner = dynamic_cast<LView*>(pane))
                if (T* found = ViewOf<T>(param, inner))
                    return found;
        }
        return nullptr;
    }
    float Value(const NodePath& path, int32_t param) { return Shepherd().GetParamValue(path, param); }

    std::unique_ptr<CControlWindow> window;

private:
    HINSTANCE mSavedInstance = nullptr;
    const FilterCatalogue* mSavedCatalogue = nullptr;
};

TEST_F(ControlWindowTest, TheSelectionChoosesTheTabs)
{
    // Nothing selected: the blank page, without a tab.
    EXPECT_EQ(window->GetCurrentTabSet(), 2099);
    EXPECT_EQ(TabTitles(), Titles{});
    EXPECT_EQ(Panels()->CountPanels(), 1);

    Select({1});
    EXPECT_EQ(window->GetCurrentTabSet(), 2000);
    EXPECT_EQ(TabTitles(), (Titles{"Position", "Pivot", "Light", "Border", "Shadow", "Camera", "Crop", "Mask"}));
    EXPECT_EQ(Panels()->GetCurrentIndex(), 1);
    EXPECT_EQ(spy.CountOf(CControlWindow::msg_ShownTab), 1);
    LView* position = Panels()->GetCurrentPanel();
    ASSERT_NE(position, nullptr);
    ASSERT_NE(ViewOf(3), nullptr);
    EXPECT_EQ(ViewOf(3)->GetValue(), 100.0f);

    // Another flat track: the same panel objects, showing that track's values.
    Shepherd().SetParamValue({2}, 3, 40.0f, true);
    Select({2});
    EXPECT_EQ(Panels()->GetCurrentPanel(), position);
    EXPECT_EQ(ViewOf(3)->GetValue(), 40.0f);

    // A filter track whose filter names no tab set: no tabs and no panels.
    Select({3});
    EXPECT_EQ(window->GetCurrentTabSet(), 0);
    EXPECT_EQ(TabTitles(), Titles{});
    EXPECT_EQ(Panels()->CountPanels(), 0);

    // A channel: the one "Media" page, its view bound to the channel.
    Node({1})->SetFlag(RenderTreeNode::kExpanded, true);
    Select({1, 1});
    EXPECT_EQ(window->GetCurrentTabSet(), 2700);
    EXPECT_EQ(TabTitles(), Titles{"Media"});
    auto* media = dynamic_cast<CMediaView*>(Panels()->GetCurrentPanel()->FindPaneByID('MeDA'));
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->GetNodePath(), (NodePath{1, 1}));
}

TEST_F(ControlWindowTest, EveryPluginTrackRebuildsItsPageUnderThePluginsName)
{
    Select({4});
    EXPECT_EQ(window->GetCurrentTabSet(), 3600);
    EXPECT_EQ(TabTitles(), Titles{"Tinter"});
    LView* first = Panels()->GetCurrentPanel();
    ASSERT_NE(first, nullptr);
    // Marked, so that a page made anew (perhaps at the same address) is told apart.
    first->SetUserCon(4242);
    Select({5});
    EXPECT_EQ(TabTitles(), Titles{"Smear"});
    ASSERT_NE(Panels()->GetCurrentPanel(), nullptr);
    EXPECT_NE(Panels()->GetCurrentPanel()->GetUserCon(), 4242);
}

TEST_F(ControlWindowTest, ADragIsOneUndoStep)
{
    Select({1});
    CParamView* opacity = ViewOf(3);
    ASSERT_NE(opacity, nullptr);
    opacity->BroadcastMessage(msg_ParamBeginTracking, opacity);
    for (float v : {90.0f, 80.0f, 70.0f, 60.0f, 50.0f}) {
        opacity->SetValue(v);
        opacity->BroadcastMessage(msg_ParamTracking, opacity);
        EXPECT_EQ(Value({1}, 3), v);
    }
    opacity->BroadcastMessage(msg_ParamEndTracking, nullptr);
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Parameter Change");
    Undo();
    EXPECT_EQ(Value({1}, 3), 100.0f);
    EXPECT_EQ(opacity->GetValue(), 100.0f);
    Redo();
    EXPECT_EQ(Value({1}, 3), 50.0f);
    EXPECT_EQ(opacity->GetValue(), 50.0f);

    // A press and release without a change leaves nothing.
    opacity->BroadcastMessage(msg_ParamBeginTracking, opacity);
    opacity->BroadcastMessage(msg_ParamEndTracking, nullptr);
    EXPECT_EQ(undoer->CountActions(), 1);
}

TEST_F(ControlWindowTest, AValueOutOfRangeShowsTheRangeAndChangesNothing)
{
    Select({1});
    auto* opacity = ViewOf<CParamSliderView>(3);
    ASSERT_NE(opacity, nullptr);
    const Bytes before = EffectBytes();
    Str255 typed = {3, '1', '5', '0'};
    opacity->GetValueField()->SetDescriptor(typed);
    {
        MessageBoxWatcher alert("Zelko FX", IDOK);
        opacity->GetValueField()->BroadcastValueMessage();
        EXPECT_EQ(alert.Count(), 1);
        EXPECT_NE(alert.LastText().find("from\n0.00 to 100.00"), std::string::npos) << alert.LastText();
    }
    EXPECT_EQ(undoer->CountActions(), 0);
    EXPECT_TRUE(EffectBytes() == before);
    EXPECT_EQ(opacity->GetValue(), 100.0f);

    // The range's ends are inside it.
    Str255 zero = {1, '0'};
    opacity->GetValueField()->SetDescriptor(zero);
    opacity->GetValueField()->BroadcastValueMessage();
    EXPECT_EQ(Value({1}, 3), 0.0f);
    EXPECT_EQ(undoer->CountActions(), 1);
}

// The field the user types in is the target: Return commits it and keeps it the target, Tab
// commits it on its way to the next field. Either way the alert comes once.
TEST_F(ControlWindowTest, AValueOutOfRangeInTheTargetFieldAlertsOnceAndTheTargetStays)
{
    Select({1});
    CBroadcastEditField* field = ViewOf<CParamSliderView>(3)->GetValueField();
    const Bytes before = EffectBytes();
    for (char key : {'\r', '\t'}) {
        SCOPED_TRACE(key == '\r' ? "Return" : "Tab");
        ASSERT_TRUE(LCommander::SwitchTarget(field));
        SetWindowTextA(field->GetEditControl(), "150");
        MessageBoxWatcher alert("Zelko FX", IDOK);
        SendMessageA(field->GetEditControl(), WM_CHAR, WPARAM(key), 1);
        EXPECT_EQ(alert.Count(), 1);
        Str255 text;
        EXPECT_EQ(Text(field->GetDescriptor(text)), "100.00");
        EXPECT_EQ(field->IsTarget(), key == '\r');
    }
    EXPECT_EQ(undoer->CountActions(), 0);
    EXPECT_TRUE(EffectBytes() == before);
}

TEST_F(ControlWindowTest, AltClickTogglesToThePreferredInterpolationAndBack)
{
    host.GetUserPrefs().defaultInterpolation = 7;
    Select({1});
    CParamView* opacity = ViewOf(3);
    auto* button = dynamic_cast<CInterpolationButton*>(opacity->FindPaneByID('Terp'));
    ASSERT_NE(button, nullptr);
    const int16_t before = Shepherd().GetInterpolation({1}, 3);
    ASSERT_NE(before, 7);
    button->BroadcastMessage(CInterpolationButton::msg_ToggleInterpolation, button);
    EXPECT_EQ(Shepherd().GetInterpolation({1}, 3), 7);
    EXPECT_EQ(button->GetInterpolationChoice(), 7);
    button->BroadcastMessage(CInterpolationButton::msg_ToggleInterpolation, button);
    EXPECT_EQ(Shepherd().GetInterpolation({1}, 3), before);
    EXPECT_EQ(button->GetInterpolationChoice(), before);
    EXPECT_EQ(undoer->CountActions(), 2);
}

int32_t gChosenInterpolation = 0;

int32_t ChooseInterpolation(HMENU, int32_t, int32_t, HWND)
{
    return gChosenInterpolation;
}

// An interpolation chosen from the button's menu with a click, at a time where the track has no
// keyframe, makes one there: its undo step is named for the new keyframe. Where a keyframe is
// already, the step is a parameter change.
TEST_F(ControlWindowTest, InterpolationChosenWhereNoKeyFrameIsNamesTheNewKeyFrame)
{
    host.SetFrameCountForTest(30);
    Select({1});
    window->Show();
    CParamView* opacity = ViewOf(3);
    ASSERT_NE(opacity, nullptr);
    auto* button = dynamic_cast<CInterpolationButton*>(opacity->FindPaneByID('Terp'));
    ASSERT_NE(button, nullptr);
    KeyFrameList* keys = Shepherd().KeyFrameListForPath({1});
    ASSERT_NE(keys, nullptr);
    const PopupMenuTracker saved = SetPopupMenuTracker(ChooseInterpolation);
    auto clickButton = [&] {
        Rect r;
        button->CalcPortFrameRect(r);
        PostClickAt(window->GetNativeWindow(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        PumpPostedMessages();
    };
    // A kind other than the one in force.
    auto otherKind = [&] {
        const int16_t now = Shepherd().GetInterpolation({1}, 3);
        for (int16_t item = 1; item <= button->CountMenuItems(); ++item) {
            const int16_t command = button->CommandForMenuItem(item);
            if (command != 3100 + now && command > 3100)
                return int32_t(command);
        }
        return 0;
    };
    const struct {
        int32_t frame;
        const char* undo;
    } cases[] = {{10, "&Undo New Keyframe"}, {10, "&Undo Parameter Change"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.undo);
        host.SetCurrentFrameForTest(c.frame);
        window->ListenToMessage(15, nullptr);
        const bool hadKey = keys->FindKeyFrameAtTime(float(c.frame) / 30.0f) != 0;
        undoer->ClearHistory();
        const Bytes before = EffectBytes();
        gChosenInterpolation = otherKind();
        ASSERT_NE(gChosenInterpolation, 0);
        clickButton();
        EXPECT_NE(keys->FindKeyFrameAtTime(float(c.frame) / 30.0f), 0);
        EXPECT_EQ(Shepherd().GetInterpolation({1}, 3), gChosenInterpolation - 3100);
        ASSERT_EQ(undoer->CountActions(), 1);
        EXPECT_EQ(UndoText(), c.undo);
        const Bytes after = EffectBytes();
        Undo();
        EXPECT_TRUE(EffectBytes() == before);
        EXPECT_EQ(keys->FindKeyFrameAtTime(float(c.frame) / 30.0f) != 0, hadKey);
        Redo();
        EXPECT_TRUE(EffectBytes() == after);
    }
    SetPopupMenuTracker(saved);
}

TEST_F(ControlWindowTest, ADragWritesNothingIntoAnActionTheHistoryDropped)
{
    Select({1});
    CParamView* opacity = ViewOf(3);
    ASSERT_NE(opacity, nullptr);
    opacity->BroadcastMessage(msg_ParamBeginTracking, opacity);
    opacity->SetValue(90.0f);
    opacity->BroadcastMessage(msg_ParamTracking, opacity);
    ASSERT_EQ(undoer->CountActions(), 1);
    {
        FreedBlockCheck check;
        undoer->ClearHistory();  // the drag's action goes
        for (float v : {80.0f, 70.0f}) {
            opacity->SetValue(v);
            opacity->BroadcastMessage(msg_ParamTracking, opacity);
        }
        opacity->BroadcastMessage(msg_ParamEndTracking, nullptr);
        EXPECT_GT(check.CountHeld(), 0);
        EXPECT_EQ(check.CountUnwatched(), 0);
        EXPECT_TRUE(check.Untouched());
    }
    // The drag went on without its step.
    EXPECT_EQ(Value({1}, 3), 70.0f);
    EXPECT_EQ(undoer->CountActions(), 0);
}

// Clicks posted to the window at a pane's centre, taken by the message loop.
void ClickPaneCentre(LWindow& window, const Rect& frame)
{
    PostClickAt(window.GetNativeWindow(), POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
    for (int wait = 0; wait < 5; ++wait) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// The eyedropper armed by a colour's button ends when an Undo rebuilds the page and the button goes
// with it: the next click is an ordinary one, and nothing of the button is touched.
TEST_F(ControlWindowTest, AnUndoThatTakesThePageAwayEndsItsEyedropper)
{
    window->Show();
    window->Select();
    Post(new CNewTrackAction(document.get(), NodePath(), 0, 'shap', kShapeFlat));  // selected: its tabs
    ASSERT_EQ(window->GetCurrentTabSet(), 2000);
    window->GetPageController()->SetValue(5);  // "Shadow", with its colour
    auto* colour = ViewOf<CParamColorView>(17);
    ASSERT_NE(colour, nullptr);
    Rect button;
    colour->GetPicker()->CalcPortFrameRect(button);
    EyeDropTracker& dropper = EyeDropTracker::Shared();
    ClickPaneCentre(*window, button);
    ASSERT_TRUE(dropper.IsTracking());
    ASSERT_EQ(dropper.GetOwner(), colour->GetPicker());
    const int32_t actions = undoer->CountActions();
    {
        FreedBlockCheck check;
        Undo();  // the new track goes, and its pages with it
        EXPECT_EQ(window->GetCurrentTabSet(), 2099);
        EXPECT_FALSE(dropper.IsTracking());
        EXPECT_EQ(dropper.GetOwner(), nullptr);
        EXPECT_FALSE(XTrackable::IsAnyTracking());
        ClickPaneCentre(*window, button);
        EXPECT_TRUE(check.Untouched());
        EXPECT_EQ(check.CountUnwatched(), 0);
    }
    // The ended picking committed no colour.
    EXPECT_EQ(undoer->CountActions(), actions);
    EXPECT_FALSE(dropper.IsTracking());
}

}  // namespace
