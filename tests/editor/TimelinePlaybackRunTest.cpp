// The timeline window while the preview plays, in a whole editor run started from the Play button:
// its Time field follows the played frames, and after Stop the track area shows the frame
// playback ended on.
#include "editor/curves/CTickCounter.h"
#include "editor/document/RenderTree.h"
#include "editor/fields/CTimeCodeControl.h"
#include "editor/timeline/CRulerView.h"
#include "editor/timeline/CTimelineWindow.h"
#include "framework/LControl.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"
#include <string>
#include <vector>

namespace {

void ClickPaneOf(LWindow* window, PaneIDT id)
{
    LPane* pane = window != nullptr ? window->FindPaneByID(id) : nullptr;
    if (pane == nullptr)
        return;
    Rect r;
    pane->CalcPortFrameRect(r);
    PostClickAt(window->GetNativeWindow(), POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

std::string FieldText(LWindow* window, PaneIDT id)
{
    LPane* pane = window != nullptr ? window->FindPaneByID(id) : nullptr;
    if (pane == nullptr)
        return "<none>";
    Str255 text = {};
    pane->GetDescriptor(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace

TEST_F(EditorRunTest, TimelineTimeFieldFollowsPlaybackAndStopRevealsTheFrame)
{
    host.SetFrameCountForTest(600);
    std::vector<std::string> seen;
    bool lineWasHidden = false;
    bool lineInView = false;
    int32_t stoppedAt = -1;
    // The current-time line's port position against the part of the ruler in view.
    auto lineIsInView = [](CTimelineWindow* timeline, int32_t frame) {
        CRulerView* ruler = timeline->GetRuler();
        Rect revealed, port;
        ruler->CalcRevealedRect(revealed);
        ruler->CalcPortFrameRect(port);
        SPoint32 scroll;
        ruler->GetScrollPosition(scroll);
        const int32_t x = port.left - scroll.h + timeline->GetTickCounter()->FrameToPosition(uint32_t(frame));
        return x >= revealed.left && x < revealed.right;
    };
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
            ASSERT_NE(timeline, nullptr);
            // Far past what the timeline shows at its first scale.
            timeline->GetRenderTree()->SetCurrentFrame(500, true);
            lineWasHidden = !lineIsInView(timeline, 500);
        },
        [&](CZFXApp& app) { ClickPaneOf(app.GetPreviewWindow(), 'Play'); },
        [&](CZFXApp& app) { seen.push_back(FieldText(app.GetTimelineWindow(), 'TmCd')); },
        [&](CZFXApp& app) { seen.push_back(FieldText(app.GetTimelineWindow(), 'TmCd')); },
        [&](CZFXApp& app) { seen.push_back(FieldText(app.GetTimelineWindow(), 'TmCd')); },
        [&](CZFXApp& app) { seen.push_back(FieldText(app.GetTimelineWindow(), 'TmCd')); },
        [&](CZFXApp& app) { ClickPaneOf(app.GetPreviewWindow(), 'Play'); },
        [&](CZFXApp& app) {
            auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
            stoppedAt = host.GetCurrentFrame();
            lineInView = lineIsInView(timeline, stoppedAt);
        },
        [&](CZFXApp& app) {
            if (auto* cancel = dynamic_cast<LControl*>(app.GetTimelineWindow()->FindPaneByID('Cncl')))
                cancel->SimulateHotSpotClick(1);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_EQ(seen.size(), 4u);
    // Played frames lie after 500 (00:00:16:20 at 30 frames a second); the field leaves the frame
    // playback started from.
    bool moved = false;
    for (const std::string& text : seen)
        moved = moved || (text != "00:00:00:00" && text != "00:00:16:20");
    EXPECT_TRUE(moved) << seen[0] << " " << seen[3];
    EXPECT_TRUE(lineWasHidden);
    EXPECT_GT(stoppedAt, 500);
    EXPECT_TRUE(lineInView) << stoppedAt;
}
