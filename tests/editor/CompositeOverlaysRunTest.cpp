// The composite window's overlay switches in a real editor run: a composite window closed and
// opened again from the Window menu shows what the user had chosen in the Controls popup.
#include "editor/preview/CPreviewWindow.h"
#include "framework/LBevelButton.h"
#include "framework/LControl.h"
#include "port/Menus.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"
#include <windows.h>
#include <vector>

namespace {

// The command the replaced menu tracker answers with; each step sets it before its click.
int32_t gChoose = 0;
int32_t ChooseFromMenu(HMENU, int32_t, int32_t, HWND) { return gChoose; }

// Aims three pixels inside the bottom right corner of the 'Cntl' pane. The steps look at the
// result of a click only in a later step, after the run has had time to handle it.
void ClickControlsPopup(CPreviewWindow* window)
{
    Rect r;
    window->FindPaneByID('Cntl')->CalcPortFrameRect(r);
    PostClickAt(window->GetNativeWindow(), POINT{r.right - 3, r.bottom - 3});
}

// Reads the mark of the popup's third item. A missing popup or menu leaves the mark at 0 and so
// counts as unchecked.
bool MotionPathChecked(CPreviewWindow* window)
{
    auto* popup = dynamic_cast<LBevelButton*>(window->FindPaneByID('Cntl'));
    int16_t mark = 0;
    if (popup != nullptr && popup->GetMacMenuH() != nullptr)
        GetItemMark(popup->GetMacMenuH(), 3, &mark);
    return mark != 0;
}

}  // namespace

TEST_F(EditorRunTest, AReopenedCompositeWindowKeepsTheOverlaysChosen)
{
    const PopupMenuTracker saved = SetPopupMenuTracker(ChooseFromMenu);
    // Apart from the reopened window's checks, each flag starts as the opposite of what is
    // expected at the end, so a step that never ran cannot pass.
    bool shownBefore = false, pointBefore = true;
    bool shownAfter = false, pointAfter = true, checkedAfter = false;
    bool reopened = false;
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            auto* preview = dynamic_cast<CPreviewWindow*>(app.GetPreviewWindow());
            // A failed ASSERT leaves only this lambda, not the test, so the later steps can still
            // run and end the run.
            ASSERT_NE(preview, nullptr);
            gChoose = 4101;  // "&Motion Path"
            ClickControlsPopup(preview);
        },
        [&](CZFXApp& app) {
            auto* preview = dynamic_cast<CPreviewWindow*>(app.GetPreviewWindow());
            ASSERT_NE(preview, nullptr);
            gChoose = 4103;  // "&Position Point" off
            ClickControlsPopup(preview);
        },
        [&](CZFXApp& app) {
            auto* preview = dynamic_cast<CPreviewWindow*>(app.GetPreviewWindow());
            ASSERT_NE(preview, nullptr);
            shownBefore = preview->ShowsMotionPath();
            pointBefore = preview->ShowsPositionPoint();
            // PostMessageA only queues the close, so the window's absence is checked in the next
            // step.
            PostMessageA(preview->GetNativeWindow(), WM_CLOSE, 0, 0);
        },
        [&](CZFXApp& app) {
            ASSERT_EQ(app.GetPreviewWindow(), nullptr);
            // "Com&posite Window" from the Window menu.
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, 1057, 0);
        },
        [&](CZFXApp& app) {
            auto* preview = dynamic_cast<CPreviewWindow*>(app.GetPreviewWindow());
            reopened = preview != nullptr;
            // Returns quietly so that the last step can still close the editor; the missing window
            // is reported after the run.
            if (preview == nullptr)
                return;
            shownAfter = preview->ShowsMotionPath();
            pointAfter = preview->ShowsPositionPoint();
            checkedAfter = MotionPathChecked(preview);
        },
        [&](CZFXApp& app) {
            if (auto* cancel = dynamic_cast<LControl*>(app.GetTimelineWindow()->FindPaneByID('Cncl')))
                cancel->SimulateHotSpotClick(1);
        },
    });
    SetPopupMenuTracker(saved);
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(shownBefore);
    EXPECT_FALSE(pointBefore);
    // Without a reopened window the values below would be mere starting values, so the test stops
    // here.
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(shownAfter);
    EXPECT_FALSE(pointAfter);
    EXPECT_TRUE(checkedAfter);
}
