// The timeline window made from its view resource and bound to the fixture effect: its rows by
// node kind in both tables, opening and closing nodes, what it relays, scrolling, the time scale,
// and the option controls of its rows.
#include "editor/controls/CBevelButton.h"
#include "editor/controls/CScrollerView.h"
#include "editor/timeline/C3DContainerControlView.h"
#include "editor/timeline/C3DContainerTrackView.h"
#include "editor/timeline/CCTIThumbControl.h"
#include "editor/timeline/CColorParamCellView.h"
#include "editor/timeline/CFaceCellView.h"
#include "editor/timeline/CFaceTrackView.h"
#include "editor/timeline/CFilterCellView.h"
#include "editor/timeline/CFilterTrackView.h"
#include "editor/timeline/CMaskControlView.h"
#include "editor/timeline/CMediaControlView.h"
#include "editor/timeline/CParamCurveCellView.h"
#include "editor/timeline/CParamCurveTrackView.h"
#include "editor/timeline/CParamTrackView.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CRulerView.h"
#include "editor/timeline/CShapeCellView.h"
#include "editor/timeline/CShapeTrackView.h"
#include "editor/timeline/CTextEditParamCellView.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "engine/BaseTrack.h"
#include "framework/LButtonControls.h"
#include "framework/LTableGeometry.h"
#include "framework/UDesktop.h"
#include "tests/editor/RowCellFixture.h"
#include "tests/support/PostedClick.h"
#include <algorithm>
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
    static uint16_t RowHeight(CPaneTable* table, TableIndexT row) { return table->GetTableGeometry()->GetRowHeight(row); }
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
    // What the user sees: the names drawn, the container's row in the selected fill (0.64, 0.72,
    // 0.88) and the sphere's row in none of it.
    DibSurface surface(1009, 384);
    XGrafPort* windowPort = timeline->GetWindowPort();
    XGrafPort* saved = nullptr;
    GetPort(&saved);
    windowPort->OpenOffscreenDC(surface.Bitmap());
    timeline->GetNameTable()->Draw(nullptr);
    windowPort->CloseOffscreenDC();
    SetPort(saved);
    const auto selectedPixels = [&](TableIndexT row) {
        Rect frame;
        NameAt(row)->CalcPortFrameRect(frame);
        int n = 0;
        for (int y = frame.top; y < frame.bottom; ++y)
            for (int x = frame.left; x < frame.right; ++x)
                n += surface.Pixel(x, y) == ::Shown(41942, 47185, 57670) ? 1 : 0;
        return n;
    };
    EXPECT_GT(selectedPixels(3), 500);
    EXPECT_EQ(selectedPixels(2), 0);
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
    Expand(kSphere);
    Open();
    const std::vector<NodePath> channels = {{1}, {2}, {2, 1}, {2, 2}, {3}};
    const std::vector<NodePath> withMask = {{1}, {2}, {2, 1}, {2, 2}, {2, 3}, {3}};
    ASSERT_EQ(ShownPaths(), channels);
    // The mask rows are switched on; until a row preference is announced the rows stay.
    host.GetUserPrefs().showMaskTracks = 1;
    host.GetUserPrefs().MarkChanged(true, 12);
    EXPECT_EQ(ShownPaths(), channels);
    host.GetUserPrefs().MarkChanged(true, 37);
    EXPECT_NE(dynamic_cast<CMaskControlView*>(NameAt(3)), nullptr);
    EXPECT_EQ(ShownPaths(), withMask);
    host.GetUserPrefs().showMaskTracks = 0;
    host.GetUserPrefs().MarkChanged(true, 38);
    EXPECT_EQ(ShownPaths(), channels);
    EXPECT_EQ(Rows(timeline->GetTrackTable()), 5u);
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
    // Both stop at the image's end, where its last pixel meets the track table's right edge.
    SDimension16 frame;
    timeline->GetTrackTable()->GetFrameSize(frame);
    EXPECT_EQ(tracks.h, 1616 - frame.width);
    EXPECT_EQ(ruler.h, tracks.h);

    // Vertical requests move both row scrollers; with three rows there is nothing to scroll.
    int32_t down = 15;
    timeline->ListenToMessage('ScrV', &down);
    SPoint32 names;
    timeline->GetNameTable()->GetScrollPosition(names);
    timeline->GetTrackTable()->GetScrollPosition(tracks);
    EXPECT_EQ(names.v, tracks.v);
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

TEST_F(TimelineWindowTest, ZoomButtonsPopupAndScaleRequests)
{
    // Worked by hand for a 789-pixel track table (options hidden): fit = 773 / D; the zoom-in
    // maximum is 16, or 300 / D for D of 18 frames or less.
    const struct {
        int32_t duration;
        MessageT message;
        float before, after;
        bool fit;
    } cases[] = {
        {100, 'zOut', 16.0f, 7.73f, true},
        {100, 'zIn ', 2.0f, 16.0f, false},
        {10, 'zIn ', 2.0f, 2.0f, false},  // the fit scale 77.3 already passes the maximum 30
        {10, 'zOut', 2.0f, 30.0f, true},  // the fit 77.3 goes no finer than the maximum
        {100, 'resM', 7.73f, 8.0f, false},  // the item zooming out showed, and fit mode ends
    };
    MakeFixtureEffect();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.message << std::dec << " at D = " << c.duration);
        host.SetFrameCountForTest(c.duration);
        Open();
        timeline->GetExpandButton()->SetValue(0);
        ASSERT_EQ(TrackTableWidth(), 789);
        if (c.message == 'resM')
            timeline->ListenToMessage('zOut', nullptr);
        float before = c.before;
        timeline->ListenToMessage('resC', &before);
        ASSERT_NEAR(Scale(), c.before, 0.01f);
        timeline->ListenToMessage(c.message, nullptr);
        EXPECT_NEAR(Scale(), c.after, 0.01f);
        EXPECT_EQ(timeline->IsFitToWidth(), c.fit);
        // The column is never narrower than the table: 16 + D x p, or the table's width.
        SDimension32 image;
        timeline->GetTrackTable()->GetImageSize(image);
        EXPECT_EQ(image.width, std::max(789, 16 + int32_t(float(c.duration) * Scale())));
        timeline.reset();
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

// The filter's parameters as rows: a number and a colour, the number open on its curve row.
TEST_F(TimelineWindowTest, ParameterAndCurveRows)
{
    MakeFixtureEffect();
    host.GetUserPrefs().showTransformTracks = 1;
    BaseTrack* filter = Tracks().GetTrack(1);
    auto* tree = dynamic_cast<ParamTabNode*>(filter->GetTrackAction()->GetParamTree());
    ASSERT_NE(tree, nullptr);
    for (int32_t code : {3, 13})  // Opacity, a colour
        tree->AddChild(new ParamNode(filter->GetKeyFrameList(), code));
    Expand(kFilter);
    Expand({1, 1});
    Open();
    ASSERT_EQ(ShownPaths(), (std::vector<NodePath>{{1}, {1, 1}, {1, 1, 1}, {1, 2}, {2}, {3}}));
    EXPECT_NE(dynamic_cast<CTextEditParamCellView*>(NameAt(2)), nullptr);
    EXPECT_EQ(typeid(*TrackAt(2)), typeid(CParamTrackView));
    EXPECT_NE(dynamic_cast<CParamCurveCellView*>(NameAt(3)), nullptr);
    EXPECT_EQ(typeid(*TrackAt(3)), typeid(CParamCurveTrackView));
    EXPECT_NE(dynamic_cast<CColorParamCellView*>(NameAt(4)), nullptr);
    EXPECT_EQ(typeid(*TrackAt(4)), typeid(CParamTrackView));

    // The curve row is as high as its node says (100 for a new node), not its view's 66.
    auto* names = timeline->GetNameTable();
    auto* tracks = timeline->GetTrackTable();
    EXPECT_EQ(RowHeight(names, 3), 100);
    EXPECT_EQ(RowHeight(tracks, 3), 100);
    EXPECT_EQ(RowHeight(names, 2), 20);

    // A height asked by either view of the row changes the row in both tables.
    struct Tall : CBaseTrackView {
        using CBaseTrackView::CBaseTrackView;
        int32_t GetRequestedHeight() override { return 130; }
    } tall(timeline->GetTickCounter(), NodePath{1, 1, 1}, document.get());
    timeline->ListenToMessage('chCH', static_cast<CBaseCellView*>(&tall));
    EXPECT_EQ(RowHeight(names, 3), 130);
    EXPECT_EQ(RowHeight(tracks, 3), 130);
    // A null view or a path without a row changes nothing.
    timeline->ListenToMessage('chCH', nullptr);
    struct Elsewhere : CBaseTrackView {
        using CBaseTrackView::CBaseTrackView;
        int32_t GetRequestedHeight() override { return 50; }
    } elsewhere(timeline->GetTickCounter(), NodePath{1, 5, 1}, document.get());
    timeline->ListenToMessage('chCH', static_cast<CBaseCellView*>(&elsewhere));
    for (TableIndexT row = 1; row <= 6; ++row)
        EXPECT_EQ(RowHeight(names, row), row == 3 ? 130 : 20) << row;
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

// A click at the pane's centre, taken by the message loop: the system's own input (the button
// pressed and let go where the cursor was put), or the press and release posted to the window with
// the cursor on the point. True once the listener heard the message, within a bound.
bool ClickGives(LWindow* window, LPane* pane, bool systemInput, Relayed& heard, MessageT message)
{
    Rect frame;
    pane->CalcPortFrameRect(frame);
    POINT at = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    const HWND native = window->GetNativeWindow();
    if (systemInput) {
        POINT screen = at;
        ClientToScreen(native, &screen);
        SetCursorPos(screen.x, screen.y);
        // Nothing of another window may lie over the point.
        EXPECT_EQ(GetAncestor(WindowFromPoint(screen), GA_ROOT), native);
        INPUT input[2] = {};
        input[0].type = input[1].type = INPUT_MOUSE;
        input[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        input[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        SendInput(2, input, sizeof(INPUT));
    } else {
        PostClickAt(native, at);
    }
    for (int wait = 0; wait < 100; ++wait) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (std::find(heard.messages.begin(), heard.messages.end(), message) != heard.messages.end())
            return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return false;
}

// The buttons along the track scroller's bottom edge and the options button take a click at the
// place they are drawn, whether the window was in front or behind another.
TEST_F(TimelineWindowTest, ClicksPressTheButtonsWhereTheyAreDrawn)
{
    MakeFixtureEffect();
    Open();
    Relayed heard;
    timeline->AddListener(&heard);
    const struct {
        PaneIDT button;
        MessageT relayed;
        bool behind, systemInput;
    } cases[] = {
        {'OK  ', 900, false, false}, {'Cncl', 901, false, false}, {'expD', 'expD', false, false},
        {'OK  ', 900, true, false},  {'Cncl', 901, true, false},  {'OK  ', 900, true, true},
        {'Cncl', 901, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.button << (c.behind ? " behind" : " in front")
                                        << (c.systemInput ? ", system input" : ", posted"));
        heard.messages.clear();
        if (c.behind)
            window->Select();
        else
            timeline->Select();
        ASSERT_EQ(UDesktop::WindowIsSelected(timeline.get()), !c.behind);
        LPane* button = timeline->FindPaneByID(c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(ClickGives(timeline.get(), button, c.systemInput, heard, c.relayed));
        // The click pressed only that button.
        EXPECT_EQ(std::count_if(heard.messages.begin(), heard.messages.end(),
                                [](MessageT m) { return m == 900 || m == 901 || m == 'expD'; }),
                  1);
        EXPECT_TRUE(UDesktop::WindowIsSelected(timeline.get()));
    }
    timeline->RemoveListener(&heard);
}

// The resolution popup's title is its current item's text, drawn left of its arrow; where even
// "1 Frame" is coarser than the fit scale, "1 Frame" still shows.
TEST_F(TimelineWindowTest, ResolutionPopupShowsItsCurrentItemsText)
{
    MakeFixtureEffect();
    const struct {
        int32_t duration;
        int16_t chosen;  // 0: as the window left it
        const char* text;
    } cases[] = {
        {100, 0, "1 Frame"},  // fit 7.73: item 1 stays current
        {100, 3, "4 Frames"},
        {10, 0, "1 Frame"},  // fit 77.3: still the finest item
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "D = " << c.duration << ", item " << c.chosen);
        host.SetFrameCountForTest(c.duration);
        Open();
        CBevelButton* popup = timeline->GetResolutionPopup();
        if (c.chosen != 0)
            popup->SetMenuItem(c.chosen, true);
        Str255 title;
        popup->GetDescriptor(title);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(title + 1), title[0]), c.text);

        Rect frame;
        popup->CalcPortFrameRect(frame);
        DibSurface surface(1009, 384);
        XGrafPort* windowPort = timeline->GetWindowPort();
        XGrafPort* saved = nullptr;
        GetPort(&saved);
        windowPort->OpenOffscreenDC(surface.Bitmap());
        popup->Draw(nullptr);
        windowPort->CloseOffscreenDC();
        SetPort(saved);
        // Dark text pixels inside the bevel, left of the arrow (its 4 + 7 pixels at the right).
        int dark = 0;
        for (int y = frame.top + 3; y < frame.bottom - 3; ++y)
            for (int x = frame.left + 3; x < frame.right - 12; ++x) {
                const COLORREF p = surface.Pixel(x, y);
                dark += GetRValue(p) < 0x60 && GetGValue(p) < 0x60 && GetBValue(p) < 0x60 ? 1 : 0;
            }
        if (*c.text != 0)
            EXPECT_GT(dark, 10);
        else
            EXPECT_EQ(dark, 0);
        timeline.reset();
    }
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

namespace {

// Pumps the thread's messages for about the given time.
void PumpFor(int milliseconds)
{
    const DWORD until = GetTickCount() + DWORD(milliseconds);
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() < until);
}

COLORREF ShownPixel(HWND window, POINT client)
{
    HDC dc = GetDC(window);
    const COLORREF pixel = GetPixel(dc, client.x, client.y);
    ReleaseDC(window, dc);
    return pixel;
}

}  // namespace

// The tables' empty parts show the colours of the shipped view resource: the tracks' blue
// (0x3851, 0x7332, 0x947A) and a light grey (0xAB84) under the names.
TEST_F(TimelineWindowTest, EmptyTablesShowTheColoursOfTheirViewResource)
{
    Open();
    timeline->Select();
    const RGBColor track = timeline->GetTrackTable()->GetBackColor();
    const RGBColor name = timeline->GetNameTable()->GetBackColor();
    EXPECT_EQ(std::vector<int>({track.red, track.green, track.blue}), std::vector<int>({0x3851, 0x7332, 0x947A}));
    EXPECT_EQ(std::vector<int>({name.red, name.green, name.blue}), std::vector<int>({0xAB84, 0xAB84, 0xAB84}));

    const HWND native = timeline->GetNativeWindow();
    RedrawWindow(native, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpFor(100);
    const struct {
        LPane* table;
        COLORREF shown;
    } cases[] = {{timeline->GetTrackTable(), RGB(0x38, 0x73, 0x94)}, {timeline->GetNameTable(), RGB(0xAB, 0xAB, 0xAB)}};
    for (const auto& c : cases) {
        Rect frame;
        c.table->CalcPortFrameRect(frame);
        const POINT middle = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
        EXPECT_EQ(ShownPixel(native, middle), c.shown) << std::hex << c.table->GetPaneID();
    }
}

// Dragging the current-time thumb past the right edge scrolls the tracks and the ruler along,
// with the option columns shown, to the end the scroll bar reaches: the 1616-pixel image less
// the scrollers' 734 and 733 pixels.
TEST_F(TimelineWindowTest, DraggingTheTimeThumbPastTheEdgeScrollsToTheEnd)
{
    MakeFixtureEffect();
    Open();
    timeline->Select();
    ASSERT_FLOAT_EQ(Scale(), 16.0f);
    const HWND native = timeline->GetNativeWindow();
    CCTIThumbControl* thumb = timeline->GetRuler()->GetThumb();
    ASSERT_NE(thumb, nullptr);
    Rect frame;
    thumb->CalcPortFrameRect(frame);
    POINT at = {(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
    POINT screen = at;
    ClientToScreen(native, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(native, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PumpFor(50);
    ASSERT_TRUE(thumb->IsPressed());

    // The pointer held 30 pixels right of the ruler's visible end: each move finds a later frame
    // while the view scrolls under it.
    Rect ruler;
    timeline->GetRulerScroller()->CalcPortFrameRect(ruler);
    const POINT beyond = {ruler.right + 30, at.y};
    POINT beyondScreen = beyond;
    ClientToScreen(native, &beyondScreen);
    SPoint32 tracks = {-1, -1}, last;
    for (int i = 0; i < 200; ++i) {
        last = tracks;
        SetCursorPos(beyondScreen.x, beyondScreen.y);
        PostMessageA(native, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(beyond.x, beyond.y));
        PumpFor(20);
        timeline->GetTrackTable()->GetScrollPosition(tracks);
        if (i > 5 && tracks.h == last.h)
            break;
    }
    PostMessageA(native, WM_LBUTTONUP, 0, MAKELPARAM(beyond.x, beyond.y));
    PumpFor(50);
    EXPECT_FALSE(thumb->IsPressed());
    SPoint32 rulerPosition;
    timeline->GetRuler()->GetScrollPosition(rulerPosition);
    // The image's last pixel meets the track table's right edge, the option columns shown.
    SDimension16 tableSize;
    timeline->GetTrackTable()->GetFrameSize(tableSize);
    EXPECT_EQ(tracks.h, 1616 - tableSize.width);
    EXPECT_EQ(rulerPosition.h, tracks.h);
    LScrollBar* bar = timeline->GetTrackScroller()->GetHorizontalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetValue(), bar->GetMaxValue());
}
