// The editor's main windows stand side by side and all keep looking and behaving active: a click
// into one hands it the keyboard target but leaves the others' panes active.
#include "editor/preview/CPreviewWindow.h"
#include "framework/LView.h"
#include "framework/UDesktop.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"

namespace {

// The panes inside view, at any depth, that are not active.
int InactivePanesIn(const LView* view)
{
    // Counts are summed over the whole tree: an inactive view is counted itself and its contents
    // are still walked, so one inactive view holding three inactive panes adds 4.
    int inactive = 0;
    // Sub-pane positions run from 1 up to and including the count.
    for (int32_t i = 1; i <= view->CountSubPanes(); ++i) {
        const LPane* pane = view->GetSubPaneAt(i);
        if (pane == nullptr)
            continue;
        if (!pane->IsActive())
            ++inactive;
        if (const LView* inner = dynamic_cast<const LView*>(pane))
            inactive += InactivePanesIn(inner);
    }
    return inactive;
}

// Walks the same tree as InactivePanesIn and counts what it finds, leaving out view itself. The
// test needs it because a window with no panes would also report 0 inactive ones.
int PanesIn(const LView* view)
{
    int count = 0;
    for (int32_t i = 1; i <= view->CountSubPanes(); ++i)
        if (const LPane* pane = view->GetSubPaneAt(i)) {
            ++count;
            if (const LView* inner = dynamic_cast<const LView*>(pane))
                count += PanesIn(inner);
        }
    return count;
}

// Climbs from the current target through its super commanders, so a field deep inside window
// counts as well as window itself. With no target the loop never starts and the answer is false.
bool TargetIsIn(LCommander* window)
{
    for (LCommander* c = LCommander::GetTarget(); c != nullptr; c = c->GetSuperCommander())
        if (c == window)
            return true;
    return false;
}

void ClickMiddleOf(LWindow* window)
{
    // A client rectangle starts at 0, 0, so half of right and bottom is its middle: 400 by 300
    // gives 200, 150.
    RECT client = {};
    GetClientRect(window->GetNativeWindow(), &client);
    PostClickAt(window->GetNativeWindow(), POINT{client.right / 2, client.bottom / 2});
}

using NoDeactivateWindowTest = EditorRunTest;

}  // namespace

// Each step leaves its input to be handled before the next step reads the outcome, so a click and
// the checks on it must stay in separate steps.
TEST_F(NoDeactivateWindowTest, AClickIntoOneMainWindowLeavesTheOthersPanesActive)
{
    bool previewInFront = false, targetInPreview = false, timelineInFront = false, targetInTimeline = false;
    int timelinePanes = 0, controlPanes = 0, reopenedPanes = 0;
    // These start at -1 so that a step that never ran cannot pass for a window with 0 inactive
    // panes.
    int timelineInactive = -1, controlInactive = -1, reopenedInactive = -1, reopenedInactiveLater = -1;
    bool okButtonActive = false;
    const int16_t result = RunSetup({
        [](CZFXApp& app) { UDesktop::SelectDeskWindow(app.GetTimelineWindow()); },
        [](CZFXApp& app) { ClickMiddleOf(app.GetPreviewWindow()); },
        [&](CZFXApp& app) {
            previewInFront = GetActiveWindow() == app.GetPreviewWindow()->GetNativeWindow();
            targetInPreview = TargetIsIn(app.GetPreviewWindow());
            timelinePanes = PanesIn(app.GetTimelineWindow());
            controlPanes = PanesIn(app.GetControlWindow());
            timelineInactive = InactivePanesIn(app.GetTimelineWindow());
            controlInactive = InactivePanesIn(app.GetControlWindow());
            // A pane that isn't found leaves the flag false, which fails the test just as an
            // inactive button would.
            LPane* ok = app.GetTimelineWindow()->FindPaneByID('OK  ');
            okButtonActive = ok != nullptr && ok->IsActive();
            // The control window closed and opened again while the timeline is in front.
            PostMessageA(app.GetControlWindow()->GetNativeWindow(), WM_CLOSE, 0, 0);
        },
        [](CZFXApp& app) { UDesktop::SelectDeskWindow(app.GetTimelineWindow()); },
        [](CZFXApp& app) {
            // Same form as a menu choice: the command number in the low word, no control handle.
            PostMessageA(app.GetTimelineWindow()->GetNativeWindow(), WM_COMMAND, cmd_ZFXControlWindow, 0);
        },
        [&](CZFXApp& app) {
            ASSERT_NE(app.GetControlWindow(), nullptr);
            reopenedPanes = PanesIn(app.GetControlWindow());
            reopenedInactive = InactivePanesIn(app.GetControlWindow());
            ClickMiddleOf(app.GetTimelineWindow());
        },
        [&](CZFXApp& app) {
            timelineInFront = GetActiveWindow() == app.GetTimelineWindow()->GetNativeWindow();
            targetInTimeline = TargetIsIn(app.GetTimelineWindow());
            // Counted a second time because the click has since brought another window to the
            // front, which is when the reopened panes could have gone inactive.
            reopenedInactiveLater = InactivePanesIn(app.GetControlWindow());
            app.ProcessCommand(cmd_Quit, nullptr);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(previewInFront);
    EXPECT_TRUE(targetInPreview);
    EXPECT_GT(timelinePanes, 0);
    EXPECT_GT(controlPanes, 0);
    EXPECT_EQ(timelineInactive, 0);
    EXPECT_EQ(controlInactive, 0);
    EXPECT_TRUE(okButtonActive);
    EXPECT_GT(reopenedPanes, 0);
    EXPECT_EQ(reopenedInactive, 0);
    EXPECT_TRUE(timelineInFront);
    EXPECT_TRUE(targetInTimeline);
    EXPECT_EQ(reopenedInactiveLater, 0);
}
