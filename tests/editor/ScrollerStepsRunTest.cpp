// The timeline's scroll bars clicked as a user clicks them, in a whole editor run: the system's own
// mouse presses on the native bars' arrows and page areas. An arrow moves the scrolled rows three
// units, a page area the scroller's frame less one unit; the ruler and the name rows move with the
// tracks, and each native thumb ends at its bar's value.
#include "editor/controls/CScrollerView.h"
#include "editor/document/RenderTree.h"
#include "editor/document/TrackArchitect.h"
#include "editor/timeline/CTimelineWindow.h"
#include "engine/TrackShape.h"
#include "framework/LScrollBar.h"
#include "framework/UDesktop.h"
#include "tests/editor/EditorRunFixture.h"

#include <algorithm>
#include <string>

namespace {

enum class Spot { kLowArrow, kHighArrow, kHighPage };

// Where on a native bar the user presses, in screen coordinates: an arrow, or the page area past
// the thumb towards the high end.
bool SpotOnBar(HWND bar, Spot spot, POINT& at)
{
    SCROLLBARINFO info = {};
    info.cbSize = sizeof(info);
    if (!GetScrollBarInfo(bar, OBJID_CLIENT, &info))
        return false;
    const RECT& r = info.rcScrollBar;  // screen coordinates
    const bool vertical = (GetWindowLongA(bar, GWL_STYLE) & SBS_VERT) != 0;
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    // (dxyLineButton is the thumb's length.)
    const int arrow = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
    int along = 0;
    switch (spot) {
    case Spot::kLowArrow:
        along = arrow / 2;
        break;
    case Spot::kHighArrow:
        along = length - arrow / 2 - 1;
        break;
    case Spot::kHighPage:
        along = (info.xyThumbBottom + length - arrow) / 2;
        if (along <= info.xyThumbBottom || along >= length - arrow)
            return false;
        break;
    }
    at = vertical ? POINT{(r.left + r.right) / 2, r.top + along} : POINT{r.left + along, (r.top + r.bottom) / 2};
    return true;
}

// The system's own press and release at the point, which must show the bar.
void ClickBar(HWND bar, Spot spot)
{
    POINT at = {};
    ASSERT_TRUE(SpotOnBar(bar, spot, at));
    SetCursorPos(at.x, at.y);
    ASSERT_EQ(WindowFromPoint(at), bar) << "something lies over the bar";
    INPUT input[2] = {};
    input[0].type = input[1].type = INPUT_MOUSE;
    input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, input, sizeof(INPUT));
}

SPoint32 PositionOf(LScrollerView* scroller)
{
    SPoint32 position = {0, 0};
    if (scroller != nullptr && scroller->GetScrollingView() != nullptr)
        scroller->GetScrollingView()->GetScrollPosition(position);
    return position;
}

SPoint32 UnitOf(LScrollerView* scroller)
{
    SPoint32 unit = {1, 1};
    scroller->GetScrollingView()->GetScrollUnit(unit);
    return SPoint32{std::max<int32_t>(unit.h, 1), std::max<int32_t>(unit.v, 1)};
}

int NativePosition(LScrollBar* bar)
{
    SCROLLINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS;
    GetScrollInfo(bar->GetNativeBar(), SB_CTL, &info);
    return info.nPos;
}

// What one click left: the positions of the three scrolled views and of the bar clicked.
struct After {
    SPoint32 tracks = {-1, -1}, ruler = {-1, -1}, names = {-1, -1};
    int32_t value = -1;
    int native = -1;
};

After Take(CTimelineWindow* timeline, LScrollBar* bar)
{
    After after;
    after.tracks = PositionOf(timeline->GetTrackScroller());
    after.ruler = PositionOf(timeline->GetRulerScroller());
    after.names = PositionOf(timeline->GetNameScroller());
    after.value = bar->GetValue();
    after.native = NativePosition(bar);
    return after;
}

using ScrollerStepsRunTest = EditorRunTest;

}  // namespace

TEST_F(ScrollerStepsRunTest, ArrowAndPageClicksTakeTheScrollersStepsAndTheThumbFollows)
{
    host.SetFrameCountForTest(900);  // a track table much wider than the window
    CTimelineWindow* timeline = nullptr;
    LScrollBar* across = nullptr;
    LScrollBar* down = nullptr;
    After rightArrow, rightPage, leftArrow, downArrow, downPage;
    int32_t acrossMax = 0, downMax = 0;
    SPoint32 trackUnit = {0, 0};
    int16_t trackFrameWidth = 0, trackFrameHeight = 0;
    auto settle = [](CZFXApp&) {};
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            // More rows than the table shows.
            for (int i = 0; i < 40; ++i)
                app.GetRenderTree()->GetArchitect().CreateTrack(NodePath(), 0, 'shap', kShapeFlat);
            app.GetRenderTree()->DeselectAll(true);
            timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
            ASSERT_NE(timeline, nullptr);
            UDesktop::SelectDeskWindow(timeline);
        },
        settle,
        settle,
        [&](CZFXApp&) {
            across = timeline->GetTrackScroller()->GetHorizontalScrollBar();
            down = dynamic_cast<LScrollBar*>(timeline->FindPaneByID('rhtS'));
            ASSERT_NE(across, nullptr);
            ASSERT_NE(down, nullptr);
            acrossMax = across->GetMaxValue();
            downMax = down->GetMaxValue();
            trackUnit = UnitOf(timeline->GetTrackScroller());
            SDimension16 frame;
            timeline->GetTrackScroller()->GetFrameSize(frame);
            trackFrameWidth = frame.width;
            trackFrameHeight = frame.height;
            ClickBar(across->GetNativeBar(), Spot::kHighArrow);
        },
        [&](CZFXApp&) {
            rightArrow = Take(timeline, across);
            ClickBar(across->GetNativeBar(), Spot::kHighPage);
        },
        [&](CZFXApp&) {
            rightPage = Take(timeline, across);
            ClickBar(across->GetNativeBar(), Spot::kLowArrow);
        },
        [&](CZFXApp&) {
            leftArrow = Take(timeline, across);
            ClickBar(down->GetNativeBar(), Spot::kHighArrow);
        },
        [&](CZFXApp&) {
            downArrow = Take(timeline, down);
            ClickBar(down->GetNativeBar(), Spot::kHighPage);
        },
        [&](CZFXApp& app) {
            downPage = Take(timeline, down);
            app.ListenToMessage(msg_ZFXCloseDiscarding, nullptr);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_NE(across, nullptr);

    // Across: 3 units right, a page of the scroller's width less one unit right, 3 units back.
    const int32_t pageAcross = trackFrameWidth / trackUnit.h - 1;
    ASSERT_GT(acrossMax, 3 + pageAcross);  // room for every step: nothing is pinned
    const struct {
        const char* click;
        const After& after;
        int32_t units;
    } acrossSteps[] = {{"right arrow", rightArrow, 3}, {"right page", rightPage, 3 + pageAcross},
                       {"left arrow", leftArrow, pageAcross}};
    for (const auto& s : acrossSteps) {
        SCOPED_TRACE(s.click);
        EXPECT_EQ(s.after.tracks.h, s.units * trackUnit.h);
        EXPECT_EQ(s.after.ruler.h, s.after.tracks.h);
        EXPECT_EQ(s.after.value, s.units);
        EXPECT_EQ(s.after.native, s.units);
        EXPECT_EQ(s.after.tracks.v, 0);
    }

    // Down: the one bar beside the names and the tracks moves both.
    const int32_t pageDown = trackFrameHeight / trackUnit.v - 1;
    ASSERT_GT(downMax, 3 + pageDown);
    const struct {
        const char* click;
        const After& after;
        int32_t units;
    } downSteps[] = {{"down arrow", downArrow, 3}, {"down page", downPage, 3 + pageDown}};
    for (const auto& s : downSteps) {
        SCOPED_TRACE(s.click);
        EXPECT_EQ(s.after.tracks.v, s.units * trackUnit.v);
        EXPECT_EQ(s.after.names.v, s.after.tracks.v);
        EXPECT_EQ(s.after.value, s.units);
        EXPECT_EQ(s.after.native, s.units);
        EXPECT_EQ(s.after.tracks.h, pageAcross * trackUnit.h);
    }
}
