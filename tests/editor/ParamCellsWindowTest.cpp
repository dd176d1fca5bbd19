// The curve row of the filter track's Opacity in the real timeline window: a drag of either half's
// bottom edge gives the row in both tables the height asked for, within 40 to 600, and the height
// a row was given is the one it is built with again.
#include "editor/timeline/CParamCurveCellView.h"
#include "editor/timeline/CParamCurveTrackView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "tests/editor/RowCellFixture.h"

namespace {

const NodePath kFilter = {1}, kOpacity = {1, 1}, kOpacityCurve = {1, 1, 1};
constexpr int32_t kOpacityCode = 3;

class ParamCellsWindowTest : public RowCellFixture {
protected:
    void SetUp() override
    {
        RowCellFixture::SetUp();
        MakeFixtureEffect();
        host.GetUserPrefs().showTransformTracks = 1;
        BaseTrack* filter = Tracks().GetTrack(1);
        auto* tree = dynamic_cast<ParamTabNode*>(filter->GetTrackAction()->GetParamTree());
        ASSERT_NE(tree, nullptr);
        // Two rows: a tree of one row would stand in the track's place.
        tree->AddChild(new ParamNode(filter->GetKeyFrameList(), kOpacityCode));
        tree->AddChild(new ParamNode(filter->GetKeyFrameList(), 12));
        Node(kFilter)->SetFlag(RenderTreeNode::kExpanded, true);
        Node(kOpacity)->SetFlag(RenderTreeNode::kExpanded, true);
        LWindow* made = LWindow::CreateWindow(CTimelineWindow::kViewResource, application.get());
        timeline.reset(dynamic_cast<CTimelineWindow*>(made));
        ASSERT_NE(timeline, nullptr);
        timeline->SetRenderTree(document.get());
        timeline->Show();
        LCommander::SwitchTarget(application.get());
    }
    void TearDown() override
    {
        XTrackable::CancelTracking();
        // Before the document its rows listen to.
        timeline.reset();
        RowCellFixture::TearDown();
    }

    TableIndexT CurveRow() { return timeline->FindRowForPath(kOpacityCurve).row; }
    // The row's height in a table, and its pane's.
    static int32_t RowHeight(LTableView* table, TableIndexT row)
    {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        table->GetImageCellBounds(STableCell(row, 1), left, top, right, bottom);
        return bottom - top;
    }
    static int32_t PaneHeight(CPaneTable* table, TableIndexT row)
    {
        SDimension16 size = {0, 0};
        if (LPane* pane = table->GetCellPane(STableCell(row, 1)))
            pane->GetFrameSize(size);
        return size.height;
    }
    // Both tables' row and both panes, all of one height.
    void ExpectRowHeight(int32_t height)
    {
        const TableIndexT row = CurveRow();
        ASSERT_NE(row, 0u);
        EXPECT_EQ(RowHeight(timeline->GetNameTable(), row), height);
        EXPECT_EQ(RowHeight(timeline->GetTrackTable(), row), height);
        EXPECT_EQ(PaneHeight(timeline->GetNameTable(), row), height);
        EXPECT_EQ(PaneHeight(timeline->GetTrackTable(), row), height);
    }

    // A press on the view's bottom edge, then one step of the mouse dv pixels down, then the release.
    static void DragEdge(CBaseCellView& view, XRowHeightTracker& tracker, int32_t dv)
    {
        Rect frame;
        view.CalcLocalFrameRect(frame);
        const int16_t h = int16_t(frame.left + 50), v = int16_t(frame.bottom - 2);
        SMouseDownEvent press = {};
        press.whereLocal = Point{v, h};
        press.wherePort = press.whereLocal;
        view.LocalToPortPoint(press.wherePort);
        static_cast<LPane&>(view).ClickSelf(press);
        ASSERT_TRUE(tracker.IsTracking());
        Point to = {int16_t(v + dv), h};
        view.LocalToPortPoint(to);
        view.PortToGlobalPoint(to);
        EventRecord move;
        move.InitWithPoint(to);
        tracker.TrackMouseMove(move);
        tracker.TrackMouseUp(move);
    }
    CParamCurveCellView* Cell()
    {
        return dynamic_cast<CParamCurveCellView*>(timeline->GetNameTable()->GetCellPane(STableCell(CurveRow(), 1)));
    }
    CParamCurveTrackView* Track()
    {
        return dynamic_cast<CParamCurveTrackView*>(timeline->GetTrackTable()->GetCellPane(STableCell(CurveRow(), 1)));
    }

    std::unique_ptr<CTimelineWindow> timeline;
};

TEST_F(ParamCellsWindowTest, EdgeDragsGiveBothTablesTheRowHeightWithinFortyToSixHundred)
{
    ASSERT_NE(CurveRow(), 0u);
    ASSERT_NE(Cell(), nullptr);
    ASSERT_NE(Track(), nullptr);
    // A new curve node's row is 100 high.
    ExpectRowHeight(100);
    const struct {
        bool onCell;
        int32_t dv;
        int32_t height;
    } drags[] = {
        {true, 30, 130}, {false, 30, 160}, {true, -1000, 40}, {false, 2000, 600}, {true, -450, 150},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(testing::Message() << (d.onCell ? "cell " : "track ") << d.dv);
        if (d.onCell)
            DragEdge(*Cell(), *Cell(), d.dv);
        else
            DragEdge(*Track(), *Track(), d.dv);
        ExpectRowHeight(d.height);
    }
}

TEST_F(ParamCellsWindowTest, ARowDraggedTo150IsBuilt150HighAgain)
{
    ASSERT_NE(Cell(), nullptr);
    DragEdge(*Cell(), *Cell(), 50);
    ExpectRowHeight(150);
    timeline->RebuildRows();
    ExpectRowHeight(150);
    EXPECT_EQ(static_cast<ParamCurveNode*>(Node(kOpacityCurve))->GetSetting(), 150);
    // And after a new track, which rebuilds the rows too.
    Tracks().CreateTrack('shap', kShapeFlat, 4);
    timeline->RebuildRows();
    ExpectRowHeight(150);
}

}  // namespace
