// The timeline's tables and their selection, on the fixture effect with the sphere track opened:
// rows [1] [2] [2 1] [2 2] [3]. Presses go through the table as the window routes them; modifier
// keys come from a replaced key-state reader and the mouse after a press from messages queued on
// the thread, as the drag wait reads them.
#include "editor/timeline/CBaseTrackView.h"
#include "editor/timeline/CPaneTableSelector.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/timeline/TimelineRegistrations.h"
#include "framework/LTableGeometry.h"
#include "tests/editor/ControlsFixture.h"
#include "tests/editor/TimelineFixture.h"
#include <set>

namespace {

std::set<int> gKeysDown;

SHORT WINAPI FakeKeys(int key)
{
    return gKeysDown.count(key) != 0 ? SHORT(0x8000) : SHORT(0);
}

// A row that the selector handles, as the keyframe rows do off their marks.
class SelectableRow : public CBaseTrackView {
public:
    SelectableRow(CTickCounter* counter, const NodePath& path, RenderTree* document, bool draggable)
        : CBaseTrackView(counter, path, document), mDraggable(draggable)
    {
        ResizeFrameTo(0, 20, false);
    }
    uint8_t FindHitPart(Point point) override { return CBaseCellView::FindHitPart(point); }
    bool CanDragTrack(Point) override { return mDraggable; }

private:
    bool mDraggable;
};

ByteWriter TableData(int32_t colWidth, int32_t rowHeight, bool fit, uint16_t r, uint16_t g, uint16_t b)
{
    ByteWriter data;
    data.Pane('tdTB', 300, 200, 0, 0).View(0, 0);
    return data.I32(colWidth).I32(rowHeight).I32(0).I16(1).I32(0x12345678).U8(fit ? 1 : 0).Colour(r, g, b);
}

class PaneTablesTest : public TimelineFixture {
protected:
    void SetUp() override
    {
        TimelineFixture::SetUp();
        URegistrar::Register<CPaneTable>();
        URegistrar::Register<CTrackViewPaneTable>();
        MakeFixtureEffect();
        Doc().SetNodeExpanded({2}, true);
        savedKeys = SetKeyStateReader(FakeKeys);
        savedProbe = CPaneTableSelector::SetDragAvailability([] { return true; });
        savedRunner = CPaneTableSelector::SetTrackDragRunner(
            [this](const EventRecord&, RenderTree*, CPaneTable*) { ++drags; });
        ViewStreamWriter w;
        w.Object('OPTb', TableData(800, 20, false, 0x3851, 0x7332, 0x947A));
        table = dynamic_cast<CTrackViewPaneTable*>(Read(w));
        ASSERT_NE(table, nullptr);
        table->SetRenderTree(document.get());
        table->SetTickCounter(counter.get());
        table->InsertCols(1, 0);
        table->AddListener(&heard);
        const NodePath rows[] = {{1}, {2}, {2, 1}, {2, 2}, {3}};
        TableIndexT row = 0;
        for (const NodePath& path : rows) {
            table->InsertRows(1, row++);
            const bool track = path.size() == 1;
            table->SetCellPane(STableCell(row, 1), new SelectableRow(counter.get(), path, document.get(), track));
        }
        DrainMouse();
        spy.Take();
    }
    void TearDown() override
    {
        DrainMouse();
        delete table;
        gKeysDown.clear();
        SetKeyStateReader(savedKeys);
        CPaneTableSelector::SetDragAvailability(savedProbe);
        CPaneTableSelector::SetTrackDragRunner(savedRunner);
        TimelineFixture::TearDown();
    }
    static void DrainMouse()
    {
        MSG m;
        while (PeekMessageA(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        }
    }
    // then: the mouse message after the press, a release unless a move is asked for.
    void Press(TableIndexT row, std::initializer_list<int> keys = {}, UINT then = WM_LBUTTONUP)
    {
        gKeysDown = std::set<int>(keys);
        DrainMouse();
        PostThreadMessageA(GetCurrentThreadId(), then, 0, 0);
        SMouseDownEvent event = {};
        event.wherePort = Point{int16_t(20 * (row - 1) + 5), 50};
        table->Click(event);
        gKeysDown.clear();
        DrainMouse();
    }
    std::vector<NodePath> Selected()
    {
        std::vector<NodePath> out;
        for (const NodePath& path : {NodePath{1}, NodePath{2}, NodePath{2, 1}, NodePath{2, 2}, NodePath{3}})
            if (Doc().IsNodeSelected(path))
                out.push_back(path);
        return out;
    }
    CPaneTableSelector& Selector() { return *dynamic_cast<CPaneTableSelector*>(table->GetTableSelector()); }
    int Heard(MessageT message)
    {
        int n = 0;
        for (auto& m : heard.messages)
            n += m.first == message ? 1 : 0;
        return n;
    }

    CTrackViewPaneTable* table = nullptr;
    HeardMessages heard;
    int drags = 0;
    KeyStateReader savedKeys = nullptr;
    CPaneTableSelector::DragAvailability savedProbe = nullptr;
    CPaneTableSelector::TrackDragRunner savedRunner;
};

TEST_F(PaneTablesTest, StreamDataAndHosting)
{
    EXPECT_EQ(table->GetDefaultColWidth(), 800);
    EXPECT_EQ(table->GetDefaultRowHeight(), 20);
    EXPECT_FALSE(table->FitsColumnToFrame());
    EXPECT_EQ(table->GetBackColor().red, 0x3851);
    EXPECT_EQ(table->GetBackColor().green, 0x7332);
    EXPECT_EQ(table->GetBackColor().blue, 0x947A);

    // One byte short of the 25: the read fails instead of running past the data.
    ByteWriter shortData = TableData(200, 20, true, 1, 2, 3);
    shortData.bytes.pop_back();
    ViewStreamWriter w;
    w.Object('PnTb', shortData);
    EXPECT_ANY_THROW(std::unique_ptr<LPane>(Read(w)));

    // Views are as wide as the column, keep their height and sit at their row's top.
    LPane* third = table->GetCellPane(STableCell(3, 1));
    SPoint32 at;
    third->GetFrameLocation(at);
    SDimension16 size;
    third->GetFrameSize(size);
    EXPECT_EQ(at.v, 40);
    EXPECT_EQ(size.width, 800);
    STableCell found;
    EXPECT_TRUE(table->FindCellOfPane(found, third));
    EXPECT_EQ(found, STableCell(3, 1));
    ASSERT_NE(table->GetRowNodePath(found), nullptr);
    EXPECT_EQ(*table->GetRowNodePath(found), (NodePath{2, 1}));
    EXPECT_EQ(table->GetCellPane(STableCell(9, 1)), nullptr);

    // A taller second row moves the rows below it down by the difference.
    third->ResizeFrameTo(800, 20, false);
    table->SetRowHeight(66, 2, 2);
    third->GetFrameLocation(at);
    EXPECT_EQ(at.v, 86);
    table->GetCellPane(STableCell(2, 1))->GetFrameSize(size);
    EXPECT_EQ(size.height, 66);
    EXPECT_EQ(size.width, 800);
}

TEST_F(PaneTablesTest, PlainPressSelectsOneRow)
{
    Press(2);
    EXPECT_EQ(Selected(), (std::vector<NodePath>{{2}}));
    EXPECT_EQ(spy.CountOf(msg_NodeSelectionChanged), 1);
    EXPECT_EQ(Heard('clcC'), 1);
    EXPECT_EQ(Selector().GetAnchor(), STableCell(2, 1));

    // Below the last row: the window takes the keyboard and nothing stays selected.
    heard.messages.clear();
    SMouseDownEvent below = {};
    below.wherePort = Point{150, 50};
    table->Click(below);
    EXPECT_TRUE(Selected().empty());
    EXPECT_GE(Heard('TofD'), 1);
}

TEST_F(PaneTablesTest, PressOnASelectedSiblingClicksOrDrags)
{
    for (TableIndexT row : {1u, 2u, 5u})
        Press(row, {VK_CONTROL});
    ASSERT_EQ(Selected(), (std::vector<NodePath>{{1}, {2}, {3}}));

    // A move after the press drags all three.
    Press(2, {}, WM_MOUSEMOVE);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(Selected(), (std::vector<NodePath>{{1}, {2}, {3}}));

    // Released without moving: the row alone.
    Press(2, {}, WM_LBUTTONUP);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(Selected(), (std::vector<NodePath>{{2}}));
    EXPECT_EQ(Selector().GetAnchor(), STableCell(2, 1));
}

TEST_F(PaneTablesTest, ModifiedPresses)
{
    // Shift from a top-level anchor down to [3] skips the opened sphere's channels.
    Press(1);
    Press(5, {VK_SHIFT});
    EXPECT_EQ(Selected(), (std::vector<NodePath>{{1}, {2}, {3}}));
    EXPECT_EQ(Selector().GetAnchor(), STableCell(1, 1));

    // Ctrl on a channel while tracks are selected replaces the selection.
    Press(3, {VK_CONTROL});
    EXPECT_EQ(Selected(), (std::vector<NodePath>{{2, 1}}));

    // Ctrl+Shift acts as Ctrl: the selected row is unselected and the anchor cleared.
    Press(3, {VK_CONTROL, VK_SHIFT});
    EXPECT_TRUE(Selected().empty());
    EXPECT_TRUE(Selector().GetAnchor().IsNullCell());

    // Shift without an anchor selects the row alone and anchors there.
    Press(4, {VK_SHIFT});
    EXPECT_EQ(Selected(), (std::vector<NodePath>{{2, 2}}));
    EXPECT_EQ(Selector().GetAnchor(), STableCell(4, 1));

    // Siblings: the same range whichever end is the anchor.
    Press(5);
    Press(1, {VK_SHIFT});
    EXPECT_EQ(Selected(), (std::vector<NodePath>{{1}, {2}, {3}}));
    EXPECT_EQ(Selector().GetAnchor(), STableCell(5, 1));
}

TEST_F(PaneTablesTest, AnchorFollowsRows)
{
    Press(4);
    table->InsertRows(1, 1);
    EXPECT_EQ(Selector().GetAnchor(), STableCell(5, 1));
    table->RemoveRows(1, 6);  // below the anchor
    EXPECT_EQ(Selector().GetAnchor(), STableCell(5, 1));
    table->RemoveRows(1, 5);
    EXPECT_TRUE(Selector().GetAnchor().IsNullCell());

    // Nothing selected: rows inserted above leave the anchor alone.
    Press(3);
    Doc().DeselectAll(false);
    table->InsertRows(1, 0);
    EXPECT_EQ(Selector().GetAnchor(), STableCell(3, 1));
}

TEST_F(PaneTablesTest, WithoutDragAndDropAPressStillSelects)
{
    CPaneTableSelector::SetDragAvailability([] { return false; });
    Press(1);
    Press(5, {VK_CONTROL});
    Press(5, {}, WM_MOUSEMOVE);
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(Selected(), (std::vector<NodePath>{{3}}));
}

TEST_F(PaneTablesTest, NameTableColumnFitsItsFrame)
{
    // Made by class ID, as the application's registry function registers them.
    RegisterTimelineClasses();
    ViewStreamWriter w;
    w.Object('PnTb', TableData(200, 20, true, 0xAB84, 0xAB84, 0xAB84));
    std::unique_ptr<CPaneTable> names(dynamic_cast<CPaneTable*>(Read(w)));
    ASSERT_NE(names, nullptr);
    names->SetRenderTree(document.get());
    names->InsertCols(1, 0);
    names->InsertRows(1, 0);
    int32_t left, top, right, bottom;
    names->GetImageCellBounds(STableCell(1, 1), left, top, right, bottom);
    EXPECT_EQ(right - left, 300);
    names->ResizeFrameBy(-40, 0, false);
    names->GetImageCellBounds(STableCell(1, 1), left, top, right, bottom);
    EXPECT_EQ(right - left, 260);
    // The track table keeps the width it was given.
    table->ResizeFrameBy(-40, 0, false);
    table->GetImageCellBounds(STableCell(1, 1), left, top, right, bottom);
    EXPECT_EQ(right - left, 800);
}

// A mark around row 2 (rows 20 ... 40): the name table's from 12 pixels per level with its right
// side open, the track table's mirrored with its left side open, so that together they frame the row.
TEST_F(PaneTablesTest, DropMarksAroundARow)
{
    const COLORREF black = RGB(0, 0, 0);
    DibSurface& s = BeginDrawing(320, 220);
    table->DrawDropMark(2, 2, 0);
    EXPECT_EQ(s.Pixel(150, 20), black);
    EXPECT_EQ(s.Pixel(150, 38), black);
    EXPECT_EQ(s.Pixel(298, 30), black);
    EXPECT_NE(s.Pixel(0, 30), black);
    EXPECT_NE(s.Pixel(150, 30), black);

    ViewStreamWriter w;
    w.Object('PnTb', TableData(200, 20, true, 0xAB84, 0xAB84, 0xAB84));
    std::unique_ptr<CPaneTable> names(dynamic_cast<CPaneTable*>(Read(w)));
    names->SetRenderTree(document.get());
    names->InsertCols(1, 0);
    names->InsertRows(3, 0);
    DibSurface& n = BeginDrawing(320, 220);
    names->DrawDropMark(2, 2, 2);
    EXPECT_EQ(n.Pixel(24, 30), black);
    EXPECT_EQ(n.Pixel(150, 20), black);
    EXPECT_EQ(n.Pixel(150, 38), black);
    EXPECT_NE(n.Pixel(20, 20), black);
    EXPECT_NE(n.Pixel(298, 30), black);
    // Above and below: a 3-pixel line at the row's top, at its bottom - 1.
    DibSurface& a = BeginDrawing(320, 220);
    names->DrawDropMark(2, 1, 0);
    names->DrawDropMark(2, 3, 0);
    EXPECT_EQ(a.Pixel(100, 21), black);
    EXPECT_EQ(a.Pixel(100, 40), black);
    EXPECT_NE(a.Pixel(100, 30), black);
}

TEST_F(PaneTablesTest, TrackTableDrawsTheCurrentTimeLine)
{
    DibSurface& s = BeginDrawing(320, 220);
    table->Show();
    table->Draw(nullptr);
    // Frame 0 at x = 8: white there, dark at 9, over every row and the empty part below.
    for (int y : {3, 50, 150}) {
        EXPECT_EQ(s.Pixel(8, y), RGB(0xFF, 0xFF, 0xFF)) << y;
        EXPECT_EQ(s.Pixel(9, y), RGB(0x28, 0x21, 0x28)) << y;
    }
    // Rows in the track views' background; below them the table's own colour.
    EXPECT_EQ(s.Pixel(100, 50), Shown(14417, 29490, 38010));
    EXPECT_EQ(s.Pixel(100, 150), Shown(0x3851, 0x7332, 0x947A));
}

}  // namespace
