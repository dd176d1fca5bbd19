// Undo and Redo in a whole editor run, driven as the user drives them: a value typed and committed
// with Return at one frame, a click on the ruler, a keyframe made from the Track menu, then Undo and
// Redo from the Edit menu. The redone edits are back at the frames they were made at.
#include "editor/curves/CTickCounter.h"
#include "editor/params/CBroadcastEditField.h"
#include "editor/params/CControlWindow.h"
#include "editor/params/CParamSliderView.h"
#include "editor/timeline/CRulerView.h"
#include "editor/timeline/CTimelineWindow.h"
#include "engine/BaseTrack.h"
#include "engine/EffectTrackList.h"
#include "engine/RenderTreeNode.h"
#include "engine/TrackShape.h"
#include "framework/LMultiPanelView.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"
#include <cstdlib>
#include <string>

namespace {

constexpr int32_t kOpacity = 3;
constexpr WPARAM kUndoItem = 11, kRedoItem = 1009, kNewKeyFrameItem = 1020;

// The edit box of the Opacity slider on the control window's shown panel.
HWND OpacityBox(CZFXApp& app)
{
    auto* control = dynamic_cast<CControlWindow*>(app.GetControlWindow());
    LView* panel = control != nullptr ? control->GetMultiPanelView()->GetCurrentPanel() : nullptr;
    CParamSliderView* slider = FindSlider(panel, kOpacity);
    return slider != nullptr ? slider->GetValueField()->GetEditControl() : nullptr;
}

std::string TextOf(HWND box)
{
    char text[64] = {};
    if (box != nullptr)
        GetWindowTextA(box, text, sizeof(text));
    return text;
}

HWND TimelineWindow(CZFXApp& app)
{
    return app.GetTimelineWindow()->GetNativeWindow();
}

// A click on the ruler at the frame, halfway down it.
void ClickRulerAt(CZFXApp& app, int32_t frame)
{
    auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
    CRulerView* ruler = timeline->GetRuler();
    SDimension16 size;
    ruler->GetFrameSize(size);
    Point where;
    ruler->ImageToLocalPoint(SPoint32{timeline->GetTickCounter()->FrameToPosition(uint32_t(frame)), size.height / 2},
                             where);
    ruler->LocalToPortPoint(where);
    PostClickAt(TimelineWindow(app), POINT{where.h, where.v});
}

void ChooseItem(CZFXApp& app, WPARAM item)
{
    PostMessageA(TimelineWindow(app), WM_COMMAND, item, 0);
}

}  // namespace

TEST_F(EditorRunTest, RedoneEditsComeBackAtTheFramesTheyWereMadeAt)
{
    // One flat track, selected, so that the control window shows its Opacity.
    {
        EffectContext effect(host, false);
        BaseTrack* track = effect.GetTrackList()->CreateTrack('shap', kShapeFlat, 1);
        track->SetFlag(RenderTreeNode::kSelected, true);
        const Bytes file = WrittenBytes([&](Stream& out) { EffectContext::Write(out, effect); });
        host.SetSettingsBytes(file.data(), int32_t(file.size()));
    }
    std::string typed, at15Before, at0After, at15After;
    Bytes edited, redone;
    bool found = false;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            HWND box = OpacityBox(app);
            found = box != nullptr;
            if (found)
                PostClickAt(box, POINT{4, 4});
        },
        [&](CZFXApp& app) {
            HWND box = OpacityBox(app);
            if (box == nullptr)
                return;
            SendMessageA(box, EM_SETSEL, 0, -1);
            for (char c : {'5', '0'})
                SendMessageA(box, WM_CHAR, WPARAM(c), 1);
            SendMessageA(box, WM_CHAR, 13, 1);
        },
        [&](CZFXApp& app) {
            typed = TextOf(OpacityBox(app));
            ClickRulerAt(app, 15);
        },
        [&](CZFXApp& app) { ChooseItem(app, kNewKeyFrameItem); },
        [&](CZFXApp& app) {
            at15Before = TextOf(OpacityBox(app));
            edited = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
            ChooseItem(app, kUndoItem);
        },
        [&](CZFXApp& app) { ChooseItem(app, kUndoItem); },
        [&](CZFXApp& app) { ChooseItem(app, kRedoItem); },
        [&](CZFXApp& app) { ChooseItem(app, kRedoItem); },
        [&](CZFXApp& app) {
            redone = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
            ClickRulerAt(app, 0);
        },
        [&](CZFXApp& app) {
            at0After = TextOf(OpacityBox(app));
            ClickRulerAt(app, 15);
        },
        [&](CZFXApp& app) {
            at15After = TextOf(OpacityBox(app));
            // Cancel ends the run without a question.
            LPane* cancel = app.GetTimelineWindow()->FindPaneByID('Cncl');
            if (cancel == nullptr)
                return;
            Rect frame;
            cancel->CalcPortFrameRect(frame);
            PostClickAt(TimelineWindow(app), POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(found);
    // The typed value stands at 00:00 again, and frame 15 of 30 shows what it showed before the
    // Undo: halfway along the line from 50 up to the end's 100, not the 50 that a redo made at
    // frame 15 would put there.
    EXPECT_EQ(typed, "50");
    EXPECT_EQ(std::atof(at0After.c_str()), 50.0) << at0After;
    EXPECT_EQ(std::atof(at15Before.c_str()), 75.0) << at15Before;
    EXPECT_EQ(at15After, at15Before);
    ASSERT_FALSE(edited.empty());
    EXPECT_TRUE(redone == edited);
}
