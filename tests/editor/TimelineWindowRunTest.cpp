// The timeline window in a whole editor run: the application makes it from its view resource and
// binds it, its OK button ends the run saving, the Timeline Window command makes a new one after
// the first went, and its keyframe marks take the clicks and drags the system posts.
#include "editor/curves/CTickCounter.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/CKeyFrameControl.h"
#include "editor/timeline/CKeyFrameTrackView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/undo/SettingsActions.h"
#include "engine/KeyFrameList.h"
#include "framework/LControl.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"

namespace {

// Reads only the row count; the column count is filled in because GetTableSize returns both. The
// window must not be null, so the callers check their cast first.
TableIndexT NameRows(CTimelineWindow* timeline)
{
    TableIndexT rows = 0, cols = 0;
    timeline->GetNameTable()->GetTableSize(rows, cols);
    return rows;
}

}  // namespace

TEST_F(EditorRunTest, TimelineWindowIsMadeAgainByItsCommandAndItsOkButtonSaves)
{
    const Bytes original = DefaultEffectBytes();
    host.SetSettingsBytes(original.data(), int32_t(original.size()));
    bool bound = false, forgotten = false, remade = false;
    TableIndexT rows = 0, tracks = 0, rowsAgain = 0;
    Bytes atClose;
    // The steps run in turn inside the run, and RunSetup returns once it has ended. What they find
    // is carried out in the captured locals and checked afterwards.
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
            bound = timeline != nullptr && timeline->GetTickCounter() != nullptr;
            if (!bound)
                return;
            // Both counts are taken before the delete below, as the window pointer is dangling
            // after it.
            rows = NameRows(timeline);
            tracks = TableIndexT(app.GetRenderTree()->CountTracks());
            // Gone: the application forgets it, and its command makes a new one.
            delete timeline;
            forgotten = app.GetTimelineWindow() == nullptr;
            app.ProcessCommand(cmd_ZFXTimelineWindow, nullptr);
            // Asked from the application again, since the old pointer is gone. A tick counter on
            // the new window is the same sign of binding that the first window had to show.
            auto* again = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
            remade = again != nullptr && again->GetTickCounter() != nullptr;
            if (remade)
                rowsAgain = NameRows(again);
            LCommander::PostAnAction(new CDurationChangeAction(45, app.GetRenderTree()));
        },
        [&](CZFXApp& app) {
            // The expected bytes are written before OK is pressed, while the application and its
            // context still exist, and in the step after the duration change so that they include
            // it.
            atClose = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
            auto* ok = dynamic_cast<LControl*>(app.GetTimelineWindow()->FindPaneByID('OK  '));
            // A failed ASSERT leaves only this lambda, not the test, so the checks after RunSetup
            // still run.
            ASSERT_NE(ok, nullptr);
            ok->SimulateHotSpotClick(1);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_TRUE(bound);
    // A row for each of the default effect's top-level tracks, all collapsed.
    EXPECT_EQ(rows, tracks);
    EXPECT_TRUE(forgotten);
    EXPECT_TRUE(remade);
    EXPECT_EQ(rowsAgain, rows);
    EXPECT_EQ(result, 0);
    // Without this, two empty buffers would compare equal below and pass for a save.
    ASSERT_FALSE(atClose.empty());
    EXPECT_TRUE(SettingsBytes() == atClose);
}

// A click at the place OK or Cancel is drawn ends the run: OK hands back the edited effect, Cancel
// the settings as they came.
TEST_F(EditorRunTest, ClickingTheTimelinesOkOrCancelEndsTheRun)
{
    const Bytes original = DefaultEffectBytes();
    const struct {
        PaneIDT button;
        int16_t result;
        bool saved;
    } cases[] = {{'Cncl', 1, false}, {'OK  ', 0, true}};  // Cancel first: the host keeps a saving run's word
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved ? "OK" : "Cancel");
        // Set anew for each case, so both runs start from the same settings.
        host.SetSettingsBytes(original.data(), int32_t(original.size()));
        Bytes edited;
        bool clicked = false;
        const int16_t result = RunSetup({
            [&](CZFXApp& app) { LCommander::PostAnAction(new CDurationChangeAction(45, app.GetRenderTree())); },
            [&](CZFXApp& app) {
                edited = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
                LWindow* timeline = app.GetTimelineWindow();
                LPane* button = timeline != nullptr ? timeline->FindPaneByID(c.button) : nullptr;
                if (button == nullptr)
                    return;
                Rect frame;
                button->CalcPortFrameRect(frame);
                PostClickAt(timeline->GetNativeWindow(),
                            POINT{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2});
                // Stays false when the button was not found, which tells a missing button from a
                // click that had no effect.
                clicked = true;
            },
        });
        ASSERT_TRUE(clicked);
        EXPECT_FALSE(sTimedOut);
        EXPECT_EQ(result, c.result);
        ASSERT_FALSE(edited.empty());
        // Shows that the edit really changed the bytes. If it had not, the Cancel case could not
        // tell dropped changes from saved ones.
        EXPECT_FALSE(edited == original);
        EXPECT_TRUE(SettingsBytes() == (c.saved ? edited : original));
    }
}

// In a whole run, a click posted where a keyframe's mark is drawn selects that keyframe and moves
// the current time to it; a press, moves and release posted one at a time drag another mark by
// four frames.
TEST_F(EditorRunTest, KeyFrameMarksTakeClicksAndDragsInARun)
{
    const NodePath track = {1};
    POINT from = {0, 0};
    int32_t frameAfterClick = -1;
    bool clickedSelected = false, otherDeselected = false, foundMarks = false, moved = false;
    float pixelsPerFrame = 0.0f;
    // Fetched in the first step and used by the later ones, but not after RunSetup returns.
    KeyFrameList* keys = nullptr;
    // Goes from the path to its row, from the row to its track pane, then through that pane's
    // marks; null if any of these is lacking. Each step looks its mark up again instead of keeping
    // a pointer from an earlier step. Times are compared exactly, which works because callers
    // divide the same whole frame by 30 as was done when the keyframe was added.
    auto markOf = [&](CZFXApp& app, float time) -> CKeyFrameControl* {
        auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
        const STableCell cell = timeline != nullptr ? timeline->FindRowForPath(track) : STableCell();
        auto* row = cell.row != 0 ? dynamic_cast<CKeyFrameTrackView*>(timeline->GetTrackTable()->GetCellPane(cell))
                                  : nullptr;
        if (row != nullptr)
            for (CKeyFrameControl* mark : row->GetKeyFrameControls())
                if (mark->GetKeyFrameTime() == time)
                    return mark;
        return nullptr;
    };
    // SetCursorPos takes screen coordinates while the message carries client ones, hence the
    // conversion. The cursor is put on the same point, so both sources of the position agree. The
    // release passes 0 because the button is no longer down by then.
    auto post = [](CZFXApp& app, UINT message, POINT client) {
        const HWND native = app.GetTimelineWindow()->GetNativeWindow();
        POINT screen = client;
        ClientToScreen(native, &screen);
        SetCursorPos(screen.x, screen.y);
        PostMessageA(native, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(client.x, client.y));
    };
    auto centre = [](LPane* pane) {
        Rect r;
        pane->CalcPortFrameRect(r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            KeyFrameShepherd& shepherd = app.GetRenderTree()->GetShepherd();
            keys = shepherd.KeyFrameListForPath(track);
            // Frames 10 and 20 become about 0.333 and 0.667 seconds at 30 frames a second.
            for (int32_t f : {10, 20})
                shepherd.AddKeyFrame(track, float(f) / 30.0f, 0);
            // The other keyframe starts out selected, so that the click on frame 10 has something
            // to deselect.
            shepherd.SelectKeyFrame(track, 20.0f / 30.0f, false);
            // Any frame but 10 would do: the current time must have to move for the click to be
            // seen.
            app.GetRenderTree()->SetCurrentFrame(3, false);
            CKeyFrameControl* mark = markOf(app, 10.0f / 30.0f);
            foundMarks = mark != nullptr && markOf(app, 20.0f / 30.0f) != nullptr;
            if (foundMarks)
                PostClickAt(app.GetTimelineWindow()->GetNativeWindow(), centre(mark));
        },
        [&](CZFXApp& app) {
            // The click was only posted in the step before, so its effects are read here, after
            // the message loop has had its turn.
            clickedSelected = keys != nullptr && keys->IsSelectedAtTime(10.0f / 30.0f);
            otherDeselected = keys != nullptr && !keys->IsSelectedAtTime(20.0f / 30.0f);
            frameAfterClick = host.GetCurrentFrame();
            auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
            pixelsPerFrame = timeline->GetTickCounter()->GetPixelsPerFrame();
            CKeyFrameControl* mark = markOf(app, 20.0f / 30.0f);
            if (mark == nullptr)
                return;
            // The press point is kept because the mark moves during the drag. Later points are all
            // measured from it: at 2.5 pixels a frame the moves go to 5 and then 10 pixels right
            // of it.
            from = centre(mark);
            // Only the press; the button counts as held through the next two steps until the
            // release is posted.
            post(app, WM_LBUTTONDOWN, from);
        },
        [&](CZFXApp& app) { post(app, WM_MOUSEMOVE, POINT{from.x + LONG(2 * pixelsPerFrame), from.y}); },
        [&](CZFXApp& app) { post(app, WM_MOUSEMOVE, POINT{from.x + LONG(4 * pixelsPerFrame), from.y}); },
        [&](CZFXApp& app) { post(app, WM_LBUTTONUP, POINT{from.x + LONG(4 * pixelsPerFrame), from.y}); },
        [&](CZFXApp& app) {
            // Four frames on from 20 is 24. The keyframe must have left 20, not been copied, and
            // the one at 10 must still be there.
            moved = keys->FindKeyFrameAtTime(20.0f / 30.0f, 1) == 0 && keys->FindKeyFrameAtTime(24.0f / 30.0f, 1) != 0 &&
                    keys->FindKeyFrameAtTime(10.0f / 30.0f, 1) != 0;
            auto* cancel = dynamic_cast<LControl*>(app.GetTimelineWindow()->FindPaneByID('Cncl'));
            if (cancel != nullptr)
                cancel->SimulateHotSpotClick(1);
        },
    });
    EXPECT_FALSE(sTimedOut);
    EXPECT_EQ(result, 1);
    ASSERT_TRUE(foundMarks);
    EXPECT_TRUE(clickedSelected);
    EXPECT_TRUE(otherDeselected);
    EXPECT_EQ(frameAfterClick, 10);
    // At this scale or finer the whole drag covers at least 8 pixels and its first move at least
    // 4.
    EXPECT_GE(pixelsPerFrame, 2.0f);
    EXPECT_TRUE(moved);
}
