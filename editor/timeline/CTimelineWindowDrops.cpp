// Dropping tracks and keyframes on the timeline window: the target follows the mouse over the rows,
// a mark in both tables shows it, and the drop posts the same paste as the Paste command.
#include "editor/timeline/CTimelineWindow.h"
#include "editor/controls/CScrollerView.h"
#include "editor/document/RenderTree.h"
#include "editor/timeline/CPaneTable.h"
#include "editor/timeline/CTrackViewPaneTable.h"
#include "editor/timeline/TimelineDropPlace.h"
#include "editor/undo/PasteDataCheck.h"
#include "editor/undo/TrackActions.h"
#include "port/XDragDataHandler.h"
#include <memory>

const NodePath* CTimelineWindow::GetRowNodePath(const STableCell& cell)
{
    return mNameTable != nullptr ? mNameTable->GetRowNodePath(cell) : nullptr;
}

void CTimelineWindow::ComputeDropTarget(Point portPoint)
{
    if (mNameTable == nullptr || mTrackTable == nullptr)
        return;
    LTableView* hitTable = nullptr;
    if (mNameTable->PointIsInFrame(portPoint.h, portPoint.v))
        hitTable = mNameTable;
    else if (mTrackTable->PointIsInFrame(portPoint.h, portPoint.v))
        hitTable = mTrackTable;
    TableIndexT rows = 0, cols = 0;
    mNameTable->GetTableSize(rows, cols);
    Rect trackFrame = {0, 0, 0, 0};
    mTrackTable->CalcPortFrameRect(trackFrame);

    if (portPoint.v < trackFrame.top || portPoint.v > trackFrame.bottom) {
        const bool above = portPoint.v < trackFrame.top;
        mDropCell = STableCell(above ? 1 : rows, 1);
        mDropPlacement = above ? drop_Before : drop_After;
        // Held above or below the rows, the drag scrolls them by its distance from them. The
        // distance goes out as an int32, as every other vertical scroll message carries it.
        int32_t distance = int32_t(portPoint.v) - (above ? trackFrame.top : trackFrame.bottom);
        const bool scrolled = (mTrackScroller != nullptr && mTrackScroller->ScrollVertically(distance)) ||
                              (mNameScroller != nullptr && mNameScroller->ScrollVertically(distance));
        const NodePath* edge = nullptr;
        if (scrolled) {
            BroadcastMessage(msg_VerticalScroll, &distance);
            edge = GetRowNodePath(mDropCell);
        }
        if (edge != nullptr) {
            DropInsertPointBeside(*edge, !above, mInsertPath, mInsertIndex);
        } else {
            // At the end of the scrolling: the start or the end of the top-level list.
            mInsertPath.clear();
            mInsertIndex = above ? 0 : CountTopLevelTracks();
        }
        return;
    }
    if (hitTable == nullptr)
        return;  // between the tables: the target stays as it was

    Point local = portPoint;
    hitTable->PortToLocalPoint(local);
    SPoint32 image;
    hitTable->LocalToImagePoint(local, image);
    STableCell hit;
    if (!hitTable->GetCellHitBy(image, hit)) {
        // Below the last row: the end of the top-level list, marked after the last row.
        mDropCell = STableCell(rows, cols > 0 ? 1 : 0);
        mDropPlacement = drop_After;
        mInsertPath.clear();
        mInsertIndex = CountTopLevelTracks();
        return;
    }
    mDropCell = hit;
    const NodePath* path = GetRowNodePath(STableCell(hit.row, 1));
    if (path == nullptr) {
        mInsertPath.clear();
        mInsertIndex = -1;
        mDropPlacement = drop_None;
        return;
    }
    const NodePath node = *path;
    Rect cellRect;
    hitTable->GetLocalCellRect(hit, cellRect);
    mDropPlacement = DropPlacementInRow(cellRect, local);
    RenderTree* document = GetRenderTree();
    const bool open = document != nullptr && document->IsNodeExpanded(node) && document->CountChildrenAt(node) > 0;
    DropInsertPoint(node, mDropPlacement, open, mInsertPath, mInsertIndex);
}

int32_t CTimelineWindow::CountTopLevelTracks() const
{
    RenderTree* document = GetRenderTree();
    return document != nullptr ? document->CountTracks() : 0;
}

Boolean CTimelineWindow::ItemIsAcceptable(DragReference drag, ItemReference item)
{
    if (!IsVisible() || !IsEnabled())
        return false;
    Point mouse;
    if (GetDragMouse(drag, &mouse, nullptr) != noErr)
        return false;  // the drag's window is gone
    GlobalToPortPoint(mouse);
    ComputeDropTarget(mouse);
    XDragDataHandler handler(drag, item);
    if (!FindPastableKind(handler, false))
        return false;
    // Data that would paste only in part is refused here already, so the drag shows no drop.
    RenderTree* document = GetRenderTree();
    return document != nullptr && mDropDataCheck.IsReadable(handler, mPasteKind, *document, mInsertPath);
}

void CTimelineWindow::EnterDropArea(DragReference, Boolean)
{
    // Every drag starts with no mark drawn; the framework's focusing and hiliting are not wanted.
    mShownDropRow = -1;
    mShownDropPlacement = drop_None;
    mShownDropDepth = -1;
}

void CTimelineWindow::EraseShownDropMark()
{
    if (mShownDropRow < 0)
        return;
    if (mNameTable != nullptr)
        mNameTable->EraseDropMark(TableIndexT(mShownDropRow));
    if (mTrackTable != nullptr)
        mTrackTable->EraseDropMark(TableIndexT(mShownDropRow));
}

void CTimelineWindow::InsideDropArea(DragReference)
{
    if (!FocusDraw())
        return;
    const int32_t row = int32_t(mDropCell.row);
    const int32_t depth = DropMarkDepth(mInsertPath, mDropPlacement);
    if (row == mShownDropRow && mDropPlacement == mShownDropPlacement && depth == mShownDropDepth)
        return;
    EraseShownDropMark();
    mShownDropRow = row;
    mShownDropPlacement = mDropPlacement;
    mShownDropDepth = depth;
    // Only the names are indented: the track side shows time, not the tree.
    if (mNameTable != nullptr)
        mNameTable->DrawDropMark(TableIndexT(row), mDropPlacement, depth);
    if (mTrackTable != nullptr)
        mTrackTable->DrawDropMark(TableIndexT(row), mDropPlacement, 0);
}

void CTimelineWindow::LeaveDropArea(DragReference drag)
{
    if (mShownDropRow != -1 || mShownDropPlacement != drop_None || mShownDropDepth != -1)
        EraseShownDropMark();
    mShownDropRow = -1;
    mShownDropPlacement = drop_None;
    mShownDropDepth = -1;
    mDropDataCheck.Forget();
    LDragAndDrop::LeaveDropArea(drag);
}

void CTimelineWindow::DoDragReceive(DragReference drag)
{
    uint16_t count = 0;
    if (CountDragItems(drag, &count) != noErr)
        return;
    for (uint16_t index = 1; index <= count; ++index) {
        ItemReference item = 0;
        if (GetDragItemReferenceNumber(drag, index, &item) != noErr)
            return;
        XDragDataHandler handler(drag, item);
        PasteWholeFlavor(handler);
    }
}

void CTimelineWindow::PasteWholeFlavor(XDataHandler& handler)
{
    RenderTree* document = GetRenderTree();
    if (document == nullptr)
        return;
    // Drag data may come from another program: it is read whole before anything is posted, so
    // that data which comes up short pastes nothing rather than its first part.
    Handle data = nullptr;
    if (ReadPastableFlavor(handler, mPasteKind, *document, mInsertPath, &data) != noErr)
        return;
    std::unique_ptr<CPasteTrackAction> paste;
    try {
        paste.reset(new CPasteTrackAction(document, mInsertPath, mInsertIndex, mPasteKind, data));
    } catch (...) {
        DisposeMemHandle(data);
        throw;
    }
    PostAction(paste.release());
}
