// The 3D container's header cell and keyframe row: layout, the wide layout, toggles as undo steps.
#include "editor/controls/CBevelButton.h"
#include "editor/timeline/C3DContainerControlView.h"
#include "editor/timeline/C3DContainerTrackView.h"
#include "tests/editor/RowCellFixture.h"

namespace {

const NodePath kContainer = {3};

class ContainerCellsTest : public RowCellFixture {
protected:
    void SetUp() override
    {
        RowCellFixture::SetUp();
        MakeFixtureEffect();
    }
};

// Positions are in pixels from the cell's left edge and fixed by the layout, so a shift in one
// pane shows up as a changed number here.
TEST_F(ContainerCellsTest, ContainerCellLayout)
{
    auto* cell = MakeCell<C3DContainerControlView>(12170, kContainer);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetCellKind(), 7);
    EXPECT_TRUE(Shown(cell, 'Flip'));  // it holds a track
    EXPECT_EQ(LeftOf(cell, '3DIc'), 160);
    EXPECT_EQ(LeftOf(cell, 'enbC'), 182);
    SDimension16 size;
    cell->FindPaneByID('Titl')->GetFrameSize(size);
    // The title starts at 22 and ends 5 pixels before the icon, so it is 133 wide: 22 + 133 = 155.
    EXPECT_EQ(22 + size.width, 160 - 5);

    // Three deep: 24 pixels to the right.
    cell->SetNodePath({3, 1, 1});
    // At the top level the triangle is at 4 and the title at 22; the indent makes them 28 and 46.
    EXPECT_EQ(LeftOf(cell, 'Flip'), 28);
    EXPECT_EQ(LeftOf(cell, 'Titl'), 46);
    // Back to the top level, since the wide layout below is checked without the indent.
    cell->SetNodePath(kContainer);

    int32_t on = 1, off = 0;
    // The message carries a pointer to an int32, 1 for wide. Icon and toggle both move 56 left, to
    // 104 and 126, making room for the two extra panes, and the title narrows to 77.
    cell->ListenToMessage('expD', &on);
    EXPECT_EQ(LeftOf(cell, '3DIc'), 104);
    EXPECT_EQ(LeftOf(cell, 'enbC'), 126);
    EXPECT_TRUE(Shown(cell, 'sSrc'));
    EXPECT_TRUE(Shown(cell, 'tfxC'));
    cell->FindPaneByID('Titl')->GetFrameSize(size);
    EXPECT_EQ(22 + size.width, 104 - 5);
    cell->ListenToMessage('expD', &off);
    EXPECT_EQ(LeftOf(cell, '3DIc'), 160);
    EXPECT_EQ(LeftOf(cell, 'enbC'), 182);
    EXPECT_FALSE(Shown(cell, 'sSrc'));
    EXPECT_FALSE(Shown(cell, 'tfxC'));

    // An empty container has no triangle.
    Tracks().CreateTrack('cont', 0, 4);
    auto* empty = MakeCell<C3DContainerControlView>(12170, {4});
    EXPECT_FALSE(Shown(empty, 'Flip'));
}

TEST_F(ContainerCellsTest, EachEnablePressIsAnUndoStep)
{
    auto* cell = MakeCell<C3DContainerControlView>(12170, kContainer);
    auto* enable = Sub<CBevelButton>(cell, 'enbC');
    enable->SimulateHotSpotClick(1);
    EXPECT_FALSE(Architect().IsNodeRendered(kContainer));
    enable->SimulateHotSpotClick(1);
    EXPECT_TRUE(Architect().IsNodeRendered(kContainer));
    // Two presses bring the flag back to where it began, yet both steps stay in the history.
    EXPECT_EQ(undoer->CountActions(), 2);
    EXPECT_EQ(UndoText(), "&Undo Option Change");
    // The latest press is undone first, so the container goes off again before it comes back on.
    Undo();
    EXPECT_FALSE(Architect().IsNodeRendered(kContainer));
    Undo();
    EXPECT_TRUE(Architect().IsNodeRendered(kContainer));

    // A drag may start on the name, not on the toggle.
    Rect frame;
    cell->CalcPortFrameRect(frame);
    // Point takes the vertical value first. 40 across falls in the title (22 to 155), while 188 is
    // 6 pixels into the toggle at 182.
    EXPECT_TRUE(cell->CanDragTrack(Point{int16_t(frame.top + 8), int16_t(frame.left + 40)}));
    EXPECT_FALSE(cell->CanDragTrack(Point{int16_t(frame.top + 8), int16_t(frame.left + 188)}));
}

TEST_F(ContainerCellsTest, ContainerRowColours)
{
    C3DContainerTrackView row(counter.get(), kContainer, document.get());
    const CBaseTrackView::Palette& p = row.GetPalette();
    // Each channel the fraction times 65535, truncated.
    EXPECT_EQ(p.bar.red, 46529);
    // 0.67 x 65535 = 43908.45 gives 43908. Truncation matters in blue: 0.65 x 65535 = 42597.75
    // stays 42597, where rounding would give 42598.
    EXPECT_EQ(p.bar.green, 43908);
    EXPECT_EQ(p.bar.blue, 42597);
    EXPECT_EQ(p.barLight.red, 57015);
    EXPECT_EQ(p.barLight.green, 55049);
    EXPECT_EQ(p.barLight.blue, 53083);
    EXPECT_EQ(p.barDark.red, 29490);
    EXPECT_EQ(p.barDark.green, 27524);
    EXPECT_EQ(p.barDark.blue, 24903);
    // The same kind as the header cell's in ContainerCellLayout.
    EXPECT_EQ(row.GetCellKind(), 7);
}

}  // namespace
