// The timeline window made from its view resource and bound to the fixture effect: its rows by
// node kind in both tables, opening and closing nodes, what it relays, scrolling, the time scale,
// and the option controls of its rows.
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CScrollerView.h"
#include "editor/timeline/C3DContainerControlView.h"
#include "editor/timeline/C3DContainerTrackView.h"
#include "editor/timeline/CFaceCellView.h"
#include "editor/timeline/CFaceTrackView.h"
#include "editor/timeline/CFilterCellView.h"
#include "editor/timeline/CFilterTrackView.h"
#include "editor/timeline/CMaskControlView.h"
#include "editor/timeline/CMediaControlView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CRulerView.h"
#include "editor/timeline/CShapeCellView.h"
#include "editor/timeline/CShapeTrackView.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "framework/LButtonControls.h"
#include "tests/editor/RowCellFixture.h"
#include <typeinfo>

namespace {

// What the window broadcasts to its rows.
struct Relayed : public LListener {
    std::vector<MessageT> messages;
    void ListenToMessage(MessageT message, void*) override { messages.push_back(message); }
};

class TimelineWindowTest : public RowCellFixture {
protected:
    void TearDown() override
    {
        // Before the document its rows listen to.
        timeline.reset();
        RowCellFixture::TearDown();
    }
    void Open()
    {
        LWindow* made = LWindow::CreateWindow(CTimelineWindow::kViewResource, application.get());
        timeline.reset(dynamic_cast<CTimelineWindow*>(made));
        ASSERT_NE(timeline, nullptr);
        timeline->SetRenderTree(document.get());
        timeline->Show();
        LCommander::SwitchTarget(application.get());
    }
    TableIndexT Rows(CPaneTable* table) const
    {
        TableIndexT rows = 0, cols = 0;
        table->GetTableSize(rows, cols);
        return rows;
    }
    LPane* NameAt(TableIndexT row) const { return timeline->GetNameTable()->GetCellPane(STableCell(row, 1)); }
    LPane* TrackAt(TableIndexT row) const { return timeline->GetTrackTable()->GetCellPane(STableCell(row, 1)); }
    NodePath PathAt(TableIndexT row) const
    {
        auto* cell = dynamic_cast<CBaseCellView*>(NameAt(row));
        return cell != nullptr ? cell->GetNodePath() : NodePath{};
    }
    std::vector<NodePath> ShownPaths() const
    {
        std::vector<NodePath> paths;
        for (TableIndexT row = 1; row <= Rows(timeline->GetNameTable()); ++row)
            paths.push_back(PathAt(row));
        return paths;
    }
    void Expand(const NodePath& path, bool expand = true) { Node(path)->SetFlag(RenderTreeNode::kExpanded, expand); }
    // From a subpane's left edge to its cell's right edge.
    static int32_t RightGap(LView* cell, PaneIDT id)
    {
        SDimension16 size;
        cell->GetFrameSize(size);
        return size.width - LeftOf(cell, id);
    }
    float Scale() const { return timeline->GetTickCounter()->GetPixelsPerFrame(); }
    int32_t TrackTableWidth() const
    {
        SDimension16 size;
        timeline->GetTrackTable()->GetFrameSize(size);
        return size.width;
    }

    std::unique_ptr<CTimelineWindow> timeline;
};

const NodePath kFilter = {1}, kSphere = {2}, kContainer = {3};

TEST_F(TimelineWindowTest, RowsListEveryVisibleNodeDepthFirstWithTheViewsOfItsKind)
{
    MakeFixtureEffect();
    Expand(kSphere);
    Expand(kContainer);
    Open();
    auto* names = timeline->GetNameTable();
    auto* tracks = timeline->GetTrackTable();
    ASSERT_EQ(Rows(names), 6u);
    EXPECT_EQ(Rows(tracks), 6u);
    const struct {
        NodePath path;
        const std::type_info& cell;
        const std::type_info& track;
    } expected[] = {
        {{1}, typeid(CFilterCellView), typeid(CFilterTrackView)},
        {{2}, typeid(CShapeCellView), typeid(CShapeTrackView)},
        {{2, 1}, typeid(CFaceCellView), typeid(CFaceTrackView)},
        {{2, 2}, typeid(CFaceCellView), typeid(CFaceTrackView)},
        {{3}, typeid(C3DContainerControlView), typeid(C3DContainerTrackView)},
        {{3, 1}, typeid(CShapeCellView), typeid(CShapeTrackView)},
    };
    for (TableIndexT row = 1; row <= 6; ++row) {
        SCOPED_TRACE(testing::Message() << "row " << row);
        const auto& e = expected[row - 1];
        ASSERT_NE(NameAt(row), nullptr);
        ASSERT_NE(TrackAt(row), nullptr);
        EXPECT_EQ(typeid(*NameAt(row)), e.cell);
        EXPECT_EQ(typeid(*TrackAt(row)), e.track);
        EXPECT_EQ(PathAt(row), e.path);
        EXPECT_EQ(dynamic_cast<CBaseCellView*>(TrackAt(row))->GetNodePath(), e.path);
        EXPECT_TRUE(NameAt(row)->IsVisible());
        EXPECT_TRUE(TrackAt(row)->IsVisible());
        // Every row view works on the window's one time scale.
        EXPECT_EQ(dynamic_cast<CBaseCellView*>(NameAt(row))->GetTickCounter(), timeline->GetTickCounter());
        EXPECT_EQ(dynamic_cast<CBaseCellView*>(TrackAt(row))->GetTickCounter(), timeline->GetTickCounter());
    }
    // An expanded node's triangle shows it open; a collapsed one's shut.
    EXPECT_EQ(dynamic_cast<LControl*>(static_cast<LView*>(NameAt(2))->FindPaneByID('Flip'))->GetValue(), 1);
    EXPECT_EQ(dynamic_cast<LControl*>(static_cast<LView*>(NameAt(3))->FindPaneByID('Flip'))->GetValue(), 0);
    EXPECT_EQ(timeline->FindRowForPath({3, 1}), STableCell(6, 1));
    EXPECT_EQ(timeline->FindRowForPath({3, 2}), STableCell(0, 0));
    EXPECT_EQ(timeline->FindRowForPath({3}), STableCell(5, 1));
}

TEST_F(TimelineWindowTest, NoTracksGiveTwoEmptyTablesAndAWorkingScale)
{
    Open();
    EXPECT_EQ(Rows(timeline->GetNameTable()), 0u);
    EXPECT_EQ(Rows(timeline->GetTrackTable()), 0u);
    // D = 100 in a 789-pixel table: 16 px/frame (item 1) is finer than the fit scale 7.73.
    EXPECT_FLOAT_EQ(Scale(), 16.0f);
    EXPECT_EQ(timeline->GetTickCounter()->FrameToPosition(100), 1608);
}

TEST_F(TimelineWindowTest, SelectedNodesAreSelectedRowsWhenBuilt)
{
    MakeFixtureEffect();
    Doc().SelectNode(kContainer, true, false);
    Open();
    EXPECT_TRUE(timeline->GetNameTable()->CellIsSelected(STableCell(3, 1)));
    EXPECT_FALSE(timeline->GetNameTable()->CellIsSelected(STableCell(2, 1)));
}

TEST_F(TimelineWindowTest, OpeningAndClosingANodeChangesOnlyTheRowsUnderIt)
{
    MakeFixtureEffect();
    Open();
    ASSERT_EQ(ShownPaths(), (std::vector<NodePath>{{1}, {2}, {3}}));
    auto* triangle = dynamic_cast<LControl*>(static_cast<LView*>(NameAt(2))->FindPaneByID('Flip'));
    ASSERT_NE(triangle, nullptr);
    // Children all collapsed: one row each, straight under the node.
    triangle->SimulateHotSpotClick(1);
    EXPECT_EQ(ShownPaths(), (std::vector<NodePath>{{1}, {2}, {2, 1}, {2, 2}, {3}}));
    EXPECT_EQ(Rows(timeline->GetTrackTable()), 5u);
    EXPECT_EQ(dynamic_cast<CBaseCellView*>(TrackAt(3))->GetNodePath(), (NodePath{2, 1}));

    // A deeper row under it: closing the track takes every deeper row and nothing else.
    auto* channelTriangle = dynamic_cast<LControl*>(static_cast<LView*>(NameAt(3))->FindPaneByID('Flip'));
    ASSERT_NE(channelTriangle, nullptr);
    channelTriangle->SimulateHotSpotClick(1);
    ASSERT_EQ(ShownPaths(), (std::vector<NodePath>{{1}, {2}, {2, 1}, {2, 1, 1}, {2, 2}, {3}}));
    EXPECT_NE(dynamic_cast<CMediaControlView*>(NameAt(4)), nullptr);
    triangle->SimulateHotSpotClick(1);
    EXPECT_EQ(ShownPaths(), (std::vector<NodePath>{{1}, {2}, {3}}));
    EXPECT_EQ(Rows(timeline->GetTrackTable()), 3u);
    EXPECT_EQ(dynamic_cast<CBaseCellView*>(TrackAt(3))->GetNodePath(), kContainer);
}

TEST_F(TimelineWindowTest, TrackMessagesReachTheRowsAsTheWindowRelaysThem)
{
    MakeFixtureEffect();
    Open();
    Relayed heard;
    timeline->AddListener(&heard);
    const struct {
        MessageT sent;
        std::vector<MessageT> relayed;
    } cases[] = {
        {24, {8}}, {26, {6}}, {8, {8}}, {16, {}}, {17, {}}, {12, {12}}, {10, {10}}, {'KFdg', {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sent);
        heard.messages.clear();
        NodePath path = kFilter;
        timeline->ListenToMessage(c.sent, &path);
        EXPECT_EQ(heard.messages, c.relayed);
    }
    // A null path changes no rows but is still relayed.
    heard.messages.clear();
    timeline->ListenToMessage(26, nullptr);
    EXPECT_EQ(heard.messages, std::vector<MessageT>{6});
    EXPECT_EQ(Rows(timeline->GetNameTable()), 3u);
    timeline->RemoveListener(&heard);
}

TEST_F(TimelineWindowTest, AShapeChangeRefreshesThatTracksRows)
{
    MakeFixtureEffect();
    Expand(kSphere);
    Open();
    ASSERT_EQ(ShownPaths(), (std::vector<NodePath>{{1}, {2}, {2, 1}, {2, 2}, {3}}));
    auto* container = NameAt(5);
    // A flat track has one face: the architect's message 8 leaves one channel row under it.
    Architect().SetTrackState(kSphere, kShapeFlat);
    EXPECT_EQ(ShownPaths(), (std::vector<NodePath>{{1}, {2}, {2, 1}, {3}}));
    EXPECT_EQ(Rows(timeline->GetTrackTable()), 4u);
    // Only the rows under the track were made again.
    EXPECT_EQ(NameAt(4), container);
}

TEST_F(TimelineWindowTest, AnOpenLastRowShowsTheChildrenItGains)
{
    MakeFixtureEffect();
    Expand(kContainer);
    Open();
    ASSERT_EQ(ShownPaths(), (std::vector<NodePath>{{1}, {2}, {3}, {3, 1}}));
    // The container's shape track, last row and open, gains its first channel row.
    Expand({3, 1});
    NodePath path = {3, 1};
    timeline->ListenToMessage(26, &path);
    ASSERT_GE(Doc().CountChildrenAt(path), 1);
    EXPECT_EQ(Rows(timeline->GetNameTable()), 4u + TableIndexT(Doc().CountChildrenAt(path)));
    EXPECT_EQ(PathAt(5), (NodePath{3, 1, 1}));
    EXPECT_EQ(Rows(timeline->GetTrackTable()), Rows(timeline->GetNameTable()));
}

TEST_F(TimelineWindowTest, OnlyTheRowPreferencesRebuildTheRows)
{
    MakeFixtureEffect();
    Open();
    LPane* first = NameAt(1);
    host.GetUserPrefs().MarkChanged(true, 12);
    EXPECT_EQ(NameAt(1), first);
    for (int32_t item : {37, 38}) {
        host.GetUserPrefs().MarkChanged(true, item);
        EXPECT_NE(NameAt(1), first) << item;
        first = NameAt(1);
    }
}

TEST_F(TimelineWindowTest, HorizontalScrollRequestMovesTracksAndRulerTogether)
{
    MakeFixtureEffect();
    Open();
    // 16 px/frame over 100 frames: a 1616-pixel image in a 789-pixel view.
    ASSERT_FLOAT_EQ(Scale(), 16.0f);
    SPoint32 tracks, ruler;
    int32_t distance = 10;
    timeline->ListenToMessage('ScrH', &distance);
    timeline->GetTrackTable()->GetScrollPosition(tracks);
    timeline->GetRuler()->GetScrollPosition(ruler);
    EXPECT_EQ(tracks.h, 10);
    EXPECT_EQ(ruler.h, 10);
    // Held at the end of the image.
    distance = 5000;
    timeline->ListenToMessage('ScrH', &distance);
    timeline->GetTrackTable()->GetScrollPosition(tracks);
    timeline->GetRuler()->GetScrollPosition(ruler);
    // Each scroller stops at its own end: its image is 790 and 789 wide.
    EXPECT_EQ(tracks.h, 1616 - 790);
    EXPECT_EQ(ruler.h, 1616 - 789);
}

TEST_F(TimelineWindowTest, CurrentTimeLineAtFrameZero)
{
    MakeFixtureEffect();
    Open();
    Rect frame;
    timeline->GetTrackTable()->CalcPortFrameRect(frame);
    DibSurface surface(1009, 384);
    XGrafPort* windowPort = timeline->GetWindowPort();
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    windowPort->OpenOffscreenDC(surface.Bitmap());
    timeline->GetTrackTable()->Draw(nullptr);
    windowPort->CloseOffscreenDC();
    SetPort(saved);
    for (int y : {frame.top + 3, frame.top + 50}) {
        EXPECT_EQ(surface.Pixel(frame.left + 8, y), RGB(0xFF, 0xFF, 0xFF)) << y;
        EXPECT_EQ(surface.Pixel(frame.left + 9, y), RGB(0x28, 0x21, 0x28)) << y;
    }
}

TEST_F(TimelineWindowTest, FitModeKeepsTheFitScaleThroughAResize)
{
    MakeFixtureEffect();
    host.SetFrameCountForTest(1100);
    Open();
    // Options hidden: the track table has its full 789 pixels.
    timeline->GetExpandButton()->SetValue(0);
    ASSERT_EQ(TrackTableWidth(), 789);
    int32_t fit = 1;
    timeline->ListenToMessage('zOut', &fit);
    ASSERT_TRUE(timeline->IsFitToWidth());
    // (789 - 16) / 1100.
    EXPECT_NEAR(Scale(), 0.7027f, 0.0001f);
    // Taller only: the same width, the same scale, though 1100 x 16 is too wide for item 1.
    timeline->ResizeWindowBy(0, 40);
    EXPECT_NEAR(Scale(), 0.7027f, 0.0001f);
    EXPECT_GE(timeline->GetResolutionPopup()->GetCurrentMenuItem(), 2);
    // Wider: the fit scale follows the table's new width.
    timeline->ResizeWindowBy(100, 0);
    ASSERT_EQ(TrackTableWidth(), 789 + 100);
    EXPECT_NEAR(Scale(), (889.0f - 16.0f) / 1100.0f, 0.0001f);
}

TEST_F(TimelineWindowTest, OptionsButtonMovesTheMaskAndMediaCells)
{
    MakeFixtureEffect();
    // With the mask rows shown the sphere's mask comes first, then its channels.
    host.GetUserPrefs().showMaskTracks = 1;
    Expand(kSphere);
    Expand({2, 2});
    Open();
    CMaskControlView* mask = nullptr;
    CMediaControlView* media = nullptr;
    for (TableIndexT row = 1; row <= Rows(timeline->GetNameTable()); ++row) {
        if (auto* m = dynamic_cast<CMaskControlView*>(NameAt(row)))
            mask = mask != nullptr ? mask : m;
        if (auto* m = dynamic_cast<CMediaControlView*>(NameAt(row)))
            media = media != nullptr ? media : m;
    }
    ASSERT_NE(mask, nullptr);
    ASSERT_NE(media, nullptr);
    // Bound with the options shown. The buttons keep to the cell's right edge: 40 and 18 pixels
    // from it in the 200-pixel row resource, 56 more while the options are shown.
    EXPECT_EQ(timeline->GetExpandButton()->GetValue(), 1);
    EXPECT_EQ(RightGap(media, 'facM'), 40 + 56);
    EXPECT_EQ(RightGap(mask, 'enbC'), 18 + 56);
    timeline->GetExpandButton()->SetValue(0);
    EXPECT_EQ(RightGap(media, 'facM'), 40);
    EXPECT_EQ(RightGap(mask, 'enbC'), 18);
    timeline->GetExpandButton()->SetValue(1);
    EXPECT_EQ(RightGap(media, 'facM'), 40 + 56);
    EXPECT_EQ(RightGap(mask, 'enbC'), 18 + 56);
}

TEST_F(TimelineWindowTest, UnknownRowKindMakesNoRow)
{
    MakeFixtureEffect();
    Open();
    STableCell cell(2, 1);
    EXPECT_FALSE(timeline->CreateRowViews(cell, 12345, kSphere));
    EXPECT_EQ(Rows(timeline->GetNameTable()), 3u);
    EXPECT_EQ(Rows(timeline->GetTrackTable()), 3u);
}

TEST_F(TimelineWindowTest, DeletingTheWindowTellsItsListeners)
{
    MakeFixtureEffect();
    Open();
    Relayed heard;
    timeline->AddListener(&heard);
    timeline.reset();
    EXPECT_EQ(heard.messages, std::vector<MessageT>{'tlWD'});
}

}  // namespace
