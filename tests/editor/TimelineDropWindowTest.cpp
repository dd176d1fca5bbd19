// Drops on the timeline window made from its view resource and bound to the fixture effect: where
// the mouse aims on the rows, the mark, scrolling while held above or below the rows, and what a
// drop posts: the window's own rows dragged onto it, data from another program, and data that
// comes up short.
#include "editor/controls/CScrollerView.h"
#include "editor/drag/CTrackDragTask.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTimelineWindow.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/timeline/TimelineDropPlace.h"
#include "engine/FilterTrack.h"
#include "framework/FrameworkStatics.h"
#include "framework/LDropArea.h"
#include "port/XDataHandler.h"
#include "port/XDataObject.h"
#include "tests/editor/RowCellFixture.h"
#include "tests/support/DragScript.h"

namespace {

const NodePath kFilter = {1}, kSphere = {2}, kContainer = {3}, kInside = {3, 1};

// The vertical scrolls the window tells its listeners of.
struct ScrollSpy : public LListener {
    std::vector<int32_t> distances;
    void ListenToMessage(MessageT message, void* parameter) override
    {
        if (message == msg_VerticalScroll && parameter != nullptr)
            distances.push_back(*static_cast<const int32_t*>(parameter));
    }
};

class TimelineDropWindowTest : public RowCellFixture {
protected:
    void SetUp() override
    {
        RowCellFixture::SetUp();
        MakeFixtureEffect();
    }
    void TearDown() override
    {
        for (IDataObject* object : offered)
            object->Release();
        offered.clear();
        timeline.reset();
        DisposeFrameworkStatics();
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
    HWND Native() const { return timeline->GetNativeWindow(); }

    // A point of the name table's row, dv pixels below the row's top, in port coordinates.
    Point RowPoint(TableIndexT row, int16_t dv, int16_t dh = 30)
    {
        Rect r = {0, 0, 0, 0};
        EXPECT_TRUE(timeline->GetNameTable()->GetLocalCellRect(STableCell(row, 1), r)) << row;
        Point p = {int16_t(r.top + dv), int16_t(r.left + dh)};
        timeline->GetNameTable()->LocalToPortPoint(p);
        return p;
    }
    Point Global(Point port) const
    {
        timeline->PortToGlobalPoint(port);
        return port;
    }

    Bytes CopyOf(const std::vector<NodePath>& selected, OSType* kind)
    {
        Doc().DeselectAll(false);
        for (const NodePath& path : selected)
            Doc().SelectNode(path, true, false);
        Handle data = nullptr;
        *kind = Doc().CopySelection(&data);
        Bytes bytes;
        if (data != nullptr) {
            bytes.assign(static_cast<uint8_t*>(data->data), static_cast<uint8_t*>(data->data) + GetMemHandleSize(data));
            DisposeMemHandle(data);
        }
        return bytes;
    }
    // Data as another program offers it: one flavor, size bytes of the copy.
    IDataObject* Offer(OSType kind, const Bytes& bytes, size_t size)
    {
        XDataObject* object = new XDataObject;
        offered.push_back(object);
        XDataHandler handler;
        handler.SetDataObject(object);
        EXPECT_EQ(handler.AddFlavor(kind, bytes.data(), int32_t(size), 0), noErr);
        handler.SetDataObject(nullptr);
        return object;
    }
    // One drag record of data at a port point, as the drop target makes them.
    DragReference DragAt(IDataObject* data, Point port)
    {
        DragReference drag = NewReceivingDrag(data, Global(port), Native());
        drag->allowableActions = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        return drag;
    }
    // A tracking message over the window; answers whether the window took the drag there.
    bool Track(IDataObject* data, Point port, int16_t message = kDragTrackingInWindow)
    {
        DragReference drag = DragAt(data, port);
        LDropArea::HandleDragTracking(message, Native(), nullptr, drag);
        DisposeDrag(drag);
        return LDropArea::GetCurrentDropArea() == static_cast<LDropArea*>(timeline.get());
    }
    OSErr Drop(IDataObject* data, Point port)
    {
        DragReference drag = DragAt(data, port);
        const OSErr result = LDropArea::HandleDragReceive(Native(), nullptr, drag);
        DisposeDrag(drag);
        return result;
    }
    std::vector<int32_t> TopKinds()
    {
        std::vector<int32_t> kinds;
        for (int32_t i = 1; i <= Doc().CountTracks(); ++i)
            kinds.push_back(Doc().GetNodeKindAt({i}));
        return kinds;
    }
    std::string UndoText()
    {
        Boolean on = false, usesMark = false;
        uint16_t mark = 0;
        Str255 name = {0};
        application->ProcessCommandStatus(cmd_Undo, on, usesMark, mark, name);
        return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
    }

    std::unique_ptr<CTimelineWindow> timeline;
    std::vector<IDataObject*> offered;
};

TEST_F(TimelineDropWindowTest, TheRowsBandsAimBeforeIntoAndAfterTheirNode)
{
    Node(kContainer)->SetFlag(RenderTreeNode::kExpanded, true);
    Open();
    // Rows: the filter, the sphere (closed, with two channels), the open container, its shape.
    Rect r;
    ASSERT_TRUE(timeline->GetNameTable()->GetLocalCellRect(STableCell(4, 1), r));
    ASSERT_EQ(r.bottom - r.top, 20);
    const struct {
        TableIndexT row;
        int16_t from, to;  // dv, both included
        uint8_t placement;
        NodePath path;
        int32_t index;
    } cases[] = {
        {2, 0, 4, kDropBefore, {}, 1},         {2, 5, 14, kDropInto, kSphere, -1},
        {2, 15, 19, kDropAfter, {}, 2},        // closed: after it among its siblings
        {3, 15, 19, kDropAfter, kContainer, 0},  // open with a child: its first child place
        {4, 0, 4, kDropBefore, kContainer, 0}, {4, 5, 14, kDropInto, kInside, -1},
        {4, 15, 19, kDropAfter, kContainer, 1},
    };
    for (const auto& c : cases)
        for (int16_t dv = c.from; dv <= c.to; ++dv) {
            SCOPED_TRACE(testing::Message() << "row " << c.row << " dv " << dv);
            timeline->ComputeDropTarget(RowPoint(c.row, dv));
            EXPECT_EQ(timeline->GetDropCell().row, c.row);
            EXPECT_EQ(timeline->GetDropPlacement(), c.placement);
            EXPECT_EQ(timeline->GetInsertPath(), c.path);
            EXPECT_EQ(timeline->GetInsertIndex(), c.index);
        }

    // Below the last row, inside the table: the end of the top-level list, marked after the last row.
    timeline->ComputeDropTarget(RowPoint(4, 45));
    EXPECT_EQ(timeline->GetDropCell().row, 4u);
    EXPECT_EQ(timeline->GetDropPlacement(), kDropAfter);
    EXPECT_EQ(timeline->GetInsertPath(), NodePath{});
    EXPECT_EQ(timeline->GetInsertIndex(), Doc().CountTracks());

    // The same bands from the track side of the row.
    Rect trackFrame;
    timeline->GetTrackTable()->CalcPortFrameRect(trackFrame);
    Point trackSide = RowPoint(2, 7);
    trackSide.h = int16_t(trackFrame.left + 40);
    timeline->ComputeDropTarget(trackSide);
    EXPECT_EQ(timeline->GetDropPlacement(), kDropInto);
    EXPECT_EQ(timeline->GetInsertPath(), kSphere);
}

TEST_F(TimelineDropWindowTest, HeldAboveOrBelowTheRowsTheDragScrollsThem)
{
    for (int i = 0; i < 14; ++i)
        Tracks().CreateTrack('filt', RecordingFilter::kNumber, 1);
    const NodePath container = {17};
    Node(container)->SetFlag(RenderTreeNode::kExpanded, true);
    Open();
    ScrollSpy spy;
    timeline->AddListener(&spy);
    Rect frame;
    timeline->GetTrackTable()->CalcPortFrameRect(frame);
    const int16_t h = int16_t(RowPoint(1, 0).h);

    // 18 rows, more than the table shows. Below: after the last row's node, the container's
    // shape, while the rows move by the distance, then the end of the top-level list.
    int steps = 0;
    for (; steps < 40; ++steps) {
        const size_t heard = spy.distances.size();
        timeline->ComputeDropTarget(Point{int16_t(frame.bottom + 30), h});
        EXPECT_EQ(timeline->GetDropPlacement(), kDropAfter);
        EXPECT_EQ(timeline->GetDropCell().row, 18u);
        if (spy.distances.size() == heard)
            break;
        EXPECT_EQ(timeline->GetInsertPath(), container);
        EXPECT_EQ(timeline->GetInsertIndex(), 1);
    }
    EXPECT_GT(steps, 0);
    EXPECT_LT(steps, 40);
    EXPECT_EQ(timeline->GetInsertPath(), NodePath{});
    EXPECT_EQ(timeline->GetInsertIndex(), 17);
    EXPECT_EQ(spy.distances, std::vector<int32_t>(size_t(steps), 30));

    // Above: in front of the first row's node while the rows move back, then the start of the
    // list; as many steps of 30 back up as went down.
    spy.distances.clear();
    for (int up = 0; up <= steps; ++up) {
        timeline->ComputeDropTarget(Point{int16_t(frame.top - 30), h});
        EXPECT_EQ(timeline->GetInsertPath(), NodePath{});
        EXPECT_EQ(timeline->GetInsertIndex(), 0);
        EXPECT_EQ(timeline->GetDropPlacement(), kDropBefore);
        EXPECT_EQ(timeline->GetDropCell().row, 1u);
    }
    EXPECT_EQ(spy.distances, std::vector<int32_t>(size_t(steps), -30));
    timeline->RemoveListener(&spy);
}

TEST_F(TimelineDropWindowTest, TheMarkFollowsTheTargetIndentedOnTheNameSideOnly)
{
    Node(kContainer)->SetFlag(RenderTreeNode::kExpanded, true);
    Open();
    OSType kind = 0;
    const Bytes data = CopyOf({kFilter}, &kind);
    Doc().DeselectAll(false);
    IDataObject* object = Offer(kind, data, data.size());
    const struct {
        TableIndexT row;
        int16_t dv;
        uint8_t placement;
        int32_t depth;
    } cases[] = {
        {4, 2, kDropBefore, 1},   // in front of the container's shape: inside the container
        {3, 10, kDropInto, 0},    // into the container: at the container's own level
        {1, 17, kDropAfter, 0},   // after the filter: the top level
        {3, 17, kDropAfter, 1},   // the container's first child place
    };
    ASSERT_TRUE(Track(object, RowPoint(1, 2), kDragTrackingEnterWindow));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "row " << c.row << " dv " << c.dv);
        ASSERT_TRUE(Track(object, RowPoint(c.row, c.dv)));
        EXPECT_EQ(timeline->GetShownDropRow(), int32_t(c.row));
        EXPECT_EQ(timeline->GetShownDropPlacement(), c.placement);
        EXPECT_EQ(timeline->GetShownDropDepth(), c.depth);
    }
    Track(object, RowPoint(1, 2), kDragTrackingLeaveWindow);
    EXPECT_EQ(timeline->GetShownDropRow(), -1);
    EXPECT_EQ(timeline->GetShownDropPlacement(), kDropNowhere);
    EXPECT_EQ(timeline->GetShownDropDepth(), -1);
}

TEST_F(TimelineDropWindowTest, DataFromAnotherProgramPastesWhereDroppedAsOneStep)
{
    Open();
    OSType kind = 0;
    const Bytes sphere = CopyOf({kSphere}, &kind);
    Doc().DeselectAll(false);
    IDataObject* object = Offer(kind, sphere, sphere.size());
    ASSERT_TRUE(Track(object, RowPoint(1, 17), kDragTrackingEnterWindow));
    EXPECT_EQ(timeline->GetPasteKind(), OSType('shap'));
    EXPECT_EQ(Drop(object, RowPoint(1, 17)), noErr);
    const std::vector<int32_t> pasted = {FilterTrack::kViewId, EffectTrack::kViewId, EffectTrack::kViewId, 12170};
    EXPECT_EQ(TopKinds(), pasted);
    EXPECT_TRUE(Doc().IsNodeSelected({2}));
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Paste Track");
}

TEST_F(TimelineDropWindowTest, NothingIsTakenByAHiddenOrDisabledWindowOrFromAGoneDrag)
{
    Open();
    OSType kind = 0;
    const Bytes sphere = CopyOf({kSphere}, &kind);
    Doc().DeselectAll(false);
    IDataObject* object = Offer(kind, sphere, sphere.size());
    auto accepts = [&](HWND window) {
        DragReference drag = DragAt(object, RowPoint(1, 17));
        drag->window = window;
        const bool taken = timeline->ItemIsAcceptable(drag, 1);
        DisposeDrag(drag);
        return taken;
    };
    EXPECT_TRUE(accepts(Native()));
    HWND gone = DragScript::MakeWindow(0, 0, 10, 10);
    DestroyWindow(gone);
    EXPECT_FALSE(accepts(gone));
    timeline->Disable();
    EXPECT_FALSE(accepts(Native()));
    timeline->Enable();
    timeline->Hide();
    EXPECT_FALSE(accepts(Native()));
    timeline->Show();
    EXPECT_TRUE(accepts(Native()));
}

TEST_F(TimelineDropWindowTest, DataThatComesUpShortIsRefusedAndChangesNothing)
{
    Open();
    OSType kind = 0;
    const Bytes sphere = CopyOf({kSphere}, &kind);
    Doc().DeselectAll(false);
    const Bytes before = EffectBytes();
    IDataObject* whole = Offer(kind, sphere, sphere.size());
    IDataObject* cut = Offer(kind, sphere, sphere.size() * 2 / 3);

    // Refused while it is dragged over the rows, and refused on the drop.
    EXPECT_FALSE(Track(cut, RowPoint(1, 17), kDragTrackingEnterWindow));
    EXPECT_FALSE(Track(cut, RowPoint(2, 8)));
    EXPECT_EQ(Drop(cut, RowPoint(1, 17)), dragNotAcceptedErr);
    // Data that read whole while dragged but comes up short on the drop posts nothing either.
    ASSERT_TRUE(Track(whole, RowPoint(1, 17)));
    DragReference drag = DragAt(cut, RowPoint(1, 17));
    timeline->DoDragReceive(drag);
    DisposeDrag(drag);

    EXPECT_EQ(EffectBytes(), before);
    EXPECT_EQ(undoer->CountActions(), 0);
    EXPECT_EQ(Doc().CountTracks(), 3);
}

TEST_F(TimelineDropWindowTest, ATrackIsNotTakenOntoItselfOrItsChildren)
{
    Node(kContainer)->SetFlag(RenderTreeNode::kExpanded, true);
    Open();
    OSType kind = 0;
    const Bytes container = CopyOf({kContainer}, &kind);
    ASSERT_EQ(kind, OSType('cont'));
    IDataObject* object = Offer(kind, container, container.size());
    {
        // The drag of the selected container is pending: it locks what it drags.
        CMoveTrackAction move(document.get());
        const struct {
            TableIndexT row;
            int16_t dv;
            bool taken;
        } cases[] = {
            {3, 10, false}, {3, 17, false},  // into it, or its first child place
            {4, 2, false},  {4, 10, false}, {4, 17, false},  // anywhere inside it
            {3, 2, true},   {2, 2, true},  // beside it
        };
        for (const auto& c : cases) {
            EXPECT_EQ(Track(object, RowPoint(c.row, c.dv)), c.taken) << "row " << c.row << " dv " << c.dv;
            EXPECT_EQ(Drop(object, RowPoint(c.row, c.dv)), c.taken ? OSErr(noErr) : OSErr(dragNotAcceptedErr));
        }
        Doc().LockSelection(false);
    }
    // Without the drag the container takes a copy of itself.
    Doc().DeselectAll(false);
    EXPECT_TRUE(Track(object, RowPoint(3, 10)));
}

// The window's own rows dragged with the mouse and dropped on the window: the drag and its drop
// are one undo step.
TEST_F(TimelineDropWindowTest, ADragMoveOfItsRowsIsOneMoveTrackStep)
{
    Open();
    SetWindowPos(Native(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    Doc().DeselectAll(false);
    Doc().SelectNode(kFilter, true, false);
    const Point from = Global(RowPoint(1, 10, 60)), to = Global(RowPoint(3, 17, 60));
    DragScript script({{from.h, from.v}, {from.h, from.v + 12}, {to.h, to.v - 6}, {to.h, to.v}}, DragScript::kDrop);
    EventRecord press;
    ASSERT_TRUE(script.Press(&press));
    script.Start();
    CTrackDragTask::Run(press, document.get(), timeline->GetTrackTable());

    const std::vector<int32_t> moved = {EffectTrack::kViewId, 12170, FilterTrack::kViewId};
    EXPECT_EQ(TopKinds(), moved);
    EXPECT_EQ(undoer->CountActions(), 1);
    EXPECT_EQ(UndoText(), "&Undo Move Track");
    EXPECT_EQ(GetPendingTrackMove(), nullptr);
    application->ProcessCommand(cmd_Undo, nullptr);
    const std::vector<int32_t> back = {FilterTrack::kViewId, EffectTrack::kViewId, 12170};
    EXPECT_EQ(TopKinds(), back);
}

}  // namespace
