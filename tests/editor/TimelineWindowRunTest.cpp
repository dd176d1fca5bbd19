// The timeline window in a whole editor run: the application makes it from its view resource and
// binds it, its OK button ends the run saving, and the Timeline Window command makes a new one
// after the first went.
#include "editor/document/RenderTree.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/undo/SettingsActions.h"
#include "framework/LControl.h"
#include "tests/editor/EditorRunFixture.h"
#include "tests/support/PostedClick.h"

namespace {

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
    const int16_t result = RunSetup({
        [&](CZFXApp& app) {
            auto* timeline = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
            bound = timeline != nullptr && timeline->GetTickCounter() != nullptr;
            if (!bound)
                return;
            rows = NameRows(timeline);
            tracks = TableIndexT(app.GetRenderTree()->CountTracks());
            // Gone: the application forgets it, and its command makes a new one.
            delete timeline;
            forgotten = app.GetTimelineWindow() == nullptr;
            app.ProcessCommand(cmd_ZFXTimelineWindow, nullptr);
            auto* again = dynamic_cast<CTimelineWindow*>(app.GetTimelineWindow());
            remade = again != nullptr && again->GetTickCounter() != nullptr;
            if (remade)
                rowsAgain = NameRows(again);
            LCommander::PostAnAction(new CDurationChangeAction(45, app.GetRenderTree()));
        },
        [&](CZFXApp& app) {
            atClose = WrittenBytes([&app](Stream& out) { EffectContext::Write(out, *app.GetContext()); });
            auto* ok = dynamic_cast<LControl*>(app.GetTimelineWindow()->FindPaneByID('OK  '));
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
                clicked = true;
            },
        });
        ASSERT_TRUE(clicked);
        EXPECT_FALSE(sTimedOut);
        EXPECT_EQ(result, c.result);
        ASSERT_FALSE(edited.empty());
        EXPECT_FALSE(edited == original);
        EXPECT_TRUE(SettingsBytes() == (c.saved ? edited : original));
    }
}
