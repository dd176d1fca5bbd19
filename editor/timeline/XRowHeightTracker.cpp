/*
 * Runs the height drag of a row from press to release. BeginHeightDrag starts tracking,
 * TrackMouseMove turns each mouse step into a clamped height and broadcasts it through the row,
 * and TrackMouseUp ends the drag. The last mouse point and the requested height carry the state
 * between steps.
 */
#include "editor/timeline/XRowHeightTracker.h"
#include "editor/controls/TimelineCursors.h"
#include "editor/curves/CBaseCellView.h"
#include "port/QuickDraw.h"

XRowHeightTracker::XRowHeightTracker(CBaseCellView& row) : mRow(row) {}

bool XRowHeightTracker::InResizeStrip(Point local) const
{
    Rect frame;
    mRow.CalcLocalFrameRect(frame);
    const Rect strip = {int16_t(frame.bottom - kStripHeight), frame.left, frame.bottom, frame.right};
    return PtInRectangle(local, &strip) != 0;
}

bool XRowHeightTracker::BeginHeightDrag(const SMouseDownEvent& event)
{
    if (!InResizeStrip(event.whereLocal))
        return false;
    BeginTracking(&mRow);
    // Set before TrackMouseDown, because the first move is measured against this point.
    mLastMousePt = event.whereLocal;
    mRow.FocusDraw();
    Point global = event.wherePort;
    mRow.PortToGlobalPoint(global);
    EventRecord down;
    down.InitWithPoint(global);
    TrackMouseDown(down);
    return true;
}

void XRowHeightTracker::TrackMouseMove(const EventRecord& event)
{
    // Point holds v before h, hence y first.
    Point p = {int16_t(event.pt.y), int16_t(event.pt.x)};
    mRow.GlobalToPortPoint(p);
    mRow.PortToLocalPoint(p);
    SDimension16 size;
    mRow.GetFrameSize(size);
    // The step is added to the current height: a row of 100 with the mouse going from 97 to 105
    // asks for 108.
    int32_t height = int32_t(p.v) - mLastMousePt.v + size.height;
    if (height < kMinRowHeight)
        height = kMinRowHeight;
    else if (height > kMaxRowHeight)
        height = kMaxRowHeight;
    // Stored before the broadcast, so that a listener can read it through GetRequestedRowHeight.
    mRequestedHeight = height;
    // Remembered also when clamped: moving back changes the height again at once.
    mLastMousePt = p;
    if (height != size.height)
        mRow.BroadcastMessage(msg_RowHeightRequested, &mRow);
}

void XRowHeightTracker::TrackMouseUp(const EventRecord&)
{
    EndTracking();
}

Boolean XRowHeightTracker::TrackSetCursor(const EventRecord&)
{
    SetTimelineCursor(kResizeCursor);
    return true;
}

void XRowHeightTracker::AdjustHeightCursor(Point portPoint)
{
    // During a drag the resize cursor stays even when the mouse has left the strip.
    if (IsTracking()) {
        TrackSetCursor(EventRecord{});
        return;
    }
    Point local = portPoint;
    mRow.PortToLocalPoint(local);
    if (InResizeStrip(local))
        SetTimelineCursor(kResizeCursor);
    else
        SetArrowCursor();
}
