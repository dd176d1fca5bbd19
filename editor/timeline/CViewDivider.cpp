/*
 * Moves the border between two panes, which are looked up by ID at each use, by resizing the first
 * and shifting and resizing the second. A drag runs from ClickSelf through TrackMouseMove to
 * TrackMouseUp; its steps and those of the expand button go through TrackDivider to MoveDivider,
 * which clamps them. The first pane's share of the frame is stored after each move and later
 * splits a change of height between stacked panes. Pane frames are read in port coordinates and
 * converted to local ones for drawing and dragging.
 */
#include "editor/timeline/CViewDivider.h"
#include "editor/controls/TimelineCursors.h"
#include "editor/timeline/PortInvalidation.h"
#include "editor/timeline/StColorPenSaver.h"
#include "framework/LStream.h"

CViewDivider::CViewDivider(LStream* stream) : LView(stream)
{
    // The order of these reads is the layout of the view data: 4, 2 and 1 bytes for each pane.
    mPaneAID = stream->ReadInt32();
    mPaneAMinSize = stream->ReadInt16();
    mPaneANoMinimum = stream->ReadUInt8() != 0;
    mPaneBID = stream->ReadInt32();
    mPaneBMinSize = stream->ReadInt16();
    mPaneBNoMinimum = stream->ReadUInt8() != 0;
}

CViewDivider::~CViewDivider()
{
    // A divider destroyed in the middle of a drag must not stay the tracking target.
    if (IsTracking())
        EndTracking();
}

void CViewDivider::FinishCreateSelf()
{
    // The orientation comes first, since StoreRatio chooses width or height by it.
    DetermineOrientation();
    StoreRatio();
}

void CViewDivider::GetPanePortRect(LPane* pane, Rect& rect) const
{
    rect = Rect{0, 0, 0, 0};
    if (pane == nullptr)
        return;
    SPoint32 at;
    pane->GetFrameLocation(at);
    SDimension16 size;
    pane->GetFrameSize(size);
    rect = Rect{int16_t(at.v), int16_t(at.h), int16_t(at.v + size.height), int16_t(at.h + size.width)};
}

void CViewDivider::DetermineOrientation()
{
    Rect a, b;
    GetPanePortRect(FindPaneByID(mPaneAID), a);
    GetPanePortRect(FindPaneByID(mPaneBID), b);
    // Only a real gap counts as side by side: edges at 200 and 206 do, while panes that touch at
    // 200 are taken as stacked.
    mSideBySide = a.right < b.left;
}

void CViewDivider::StoreRatio()
{
    LPane* first = FindPaneByID(mPaneAID);
    if (first == nullptr)
        return;
    SDimension16 size;
    first->GetFrameSize(size);
    // An empty frame keeps the ratio it had, which also avoids a division by zero. A first pane
    // 300 wide in a frame of 400 gives 0.75.
    if (mSideBySide && mFrameSize.width > 0)
        mRatio = float(size.width) / float(mFrameSize.width);
    else if (!mSideBySide && mFrameSize.height > 0)
        mRatio = float(size.height) / float(mFrameSize.height);
}

void CViewDivider::GetDividerRect(Rect& rect)
{
    Rect a, b, frame;
    GetPanePortRect(FindPaneByID(mPaneAID), a);
    GetPanePortRect(FindPaneByID(mPaneBID), b);
    CalcPortFrameRect(frame);
    if (mSideBySide)
        rect = Rect{frame.top, a.right, frame.bottom, b.left};
    else
        rect = Rect{a.bottom, a.left, b.top, a.right};
}

void CViewDivider::CalcDragLimits(Rect& divider, Rect& bounds)
{
    GetDividerRect(divider);
    Point topLeft = {divider.top, divider.left}, bottomRight = {divider.bottom, divider.right};
    PortToLocalPoint(topLeft);
    PortToLocalPoint(bottomRight);
    divider = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    CalcLocalFrameRect(bounds);
    Rect a, b;
    GetPanePortRect(FindPaneByID(mPaneAID), a);
    GetPanePortRect(FindPaneByID(mPaneBID), b);
    Point aTopLeft = {a.top, a.left}, bBottomRight = {b.bottom, b.right};
    PortToLocalPoint(aTopLeft);
    PortToLocalPoint(bBottomRight);
    if (mSideBySide) {
        // With a no-minimum flag the frame's own edge stays the limit. Otherwise, with the first
        // pane starting at 0 with minimum 100 and the second ending at 500 with minimum 150, the
        // mouse is followed between 100 and 350.
        if (!mPaneANoMinimum)
            bounds.left = int16_t(aTopLeft.h + mPaneAMinSize);
        if (!mPaneBNoMinimum)
            bounds.right = int16_t(bBottomRight.h - mPaneBMinSize);
    } else {
        if (!mPaneANoMinimum)
            bounds.top = int16_t(bounds.top + mPaneAMinSize);
        if (!mPaneBNoMinimum)
            bounds.bottom = int16_t(bounds.bottom - mPaneBMinSize);
    }
}

void CViewDivider::TrackDivider(int16_t dh, int16_t dv, bool refresh)
{
    if (MoveDivider(dh, dv, refresh))
        BroadcastMessage('DBdg', nullptr);
}

bool CViewDivider::MoveDivider(int16_t dh, int16_t dv, bool refresh)
{
    // Only movement across the border counts; the other direction is dropped.
    const int16_t delta = mSideBySide ? dh : dv;
    if (delta == 0)
        return false;
    LPane* first = FindPaneByID(mPaneAID);
    LPane* second = FindPaneByID(mPaneBID);
    // Without both panes there is no border to move.
    if (first == nullptr || second == nullptr)
        return false;
    SDimension16 a, b;
    first->GetFrameSize(a);
    second->GetFrameSize(b);
    const int32_t sizeA = mSideBySide ? a.width : a.height;
    const int32_t sizeB = mSideBySide ? b.width : b.height;
    // The minimums apply here whatever the no-minimum flags say; when both cannot be met the
    // first pane's wins.
    const int32_t lo = mPaneAMinSize - sizeA;
    const int32_t hi = sizeB - mPaneBMinSize;
    // With sizes 300 and 200 and minimums 100 and 150, d may run from -200 to 50, so a delta of 80
    // becomes 50. A first pane already below its minimum makes lo positive, and then even a move
    // towards it widens it.
    const int32_t d = lo > hi ? lo : (delta < lo ? lo : (delta > hi ? hi : delta));
    Rect ra, rb, local;
    GetPanePortRect(first, ra);
    GetPanePortRect(second, rb);
    CalcPortFrameRect(local);
    if (mSideBySide) {
        InvalPortRect(this, Rect{local.top, int16_t(ra.right - d), local.bottom, int16_t(rb.left + d)});
    } else {
        FocusDraw();
        ApplyForeAndBackColors();
        Rect erase = {int16_t(ra.top - d), local.left, int16_t(rb.bottom + d), local.right};
        Point tl = {erase.top, erase.left}, br = {erase.bottom, erase.right};
        PortToLocalPoint(tl);
        PortToLocalPoint(br);
        erase = Rect{tl.v, tl.h, br.v, br.h};
        EraseRectangle(&erase);
    }
    if (d == 0)
        return false;
    if (mSideBySide) {
        // The second pane moves by d and shrinks by d, so its far edge and the width of the gap
        // stay as they were.
        first->ResizeFrameBy(int16_t(d), 0, refresh);
        second->MoveBy(d, 0, refresh);
        second->ResizeFrameBy(int16_t(-d), 0, refresh);
    } else {
        first->ResizeFrameBy(0, int16_t(d), refresh);
        second->MoveBy(0, d, refresh);
        second->ResizeFrameBy(0, int16_t(-d), refresh);
    }
    StoreRatio();
    return true;
}

void CViewDivider::ClickSelf(const SMouseDownEvent& event)
{
    Rect frame;
    CalcLocalFrameRect(frame);
    if (!PtInRectangle(event.whereLocal, &frame))
        return;
    BeginTracking(this);
    // Kept in local coordinates, as TrackMouseMove subtracts it from a local point.
    mLastMousePt = event.whereLocal;
    FocusDraw();
}

void CViewDivider::TrackMouseMove(const EventRecord& event)
{
    // The event's point is x, y while Point is v, h, hence the swapped order.
    Point p = {int16_t(event.pt.y), int16_t(event.pt.x)};
    GlobalToPortPoint(p);
    PortToLocalPoint(p);
    Rect divider, bounds;
    // Worked out afresh on each move, because the panes have shifted since the last one.
    CalcDragLimits(divider, bounds);
    // Points beyond the limits are ignored; coming back, the border catches up at once.
    if (mSideBySide) {
        if (bounds.left < p.h && p.h < bounds.right) {
            TrackDivider(int16_t(p.h - mLastMousePt.h), 0, true);
            mLastMousePt = p;
        }
    } else if (bounds.top < p.v && p.v < bounds.bottom) {
        TrackDivider(0, int16_t(p.v - mLastMousePt.v), true);
        mLastMousePt = p;
    }
}

void CViewDivider::TrackMouseUp(const EventRecord&)
{
    EndTracking();
}

void CViewDivider::AdjustMouse(Point portPoint, const EventRecord&)
{
    Rect divider;
    GetDividerRect(divider);
    // Both the point and the rectangle are in port coordinates here, so nothing is converted.
    if (PtInRectangle(portPoint, &divider))
        SetTimelineCursor(mSideBySide ? 1128 : 1129);
    else
        SetArrowCursor();
}

void CViewDivider::DrawSelf()
{
    FocusDraw();
    Rect r;
    GetDividerRect(r);
    Point tl = {r.top, r.left}, br = {r.bottom, r.right};
    PortToLocalPoint(tl);
    PortToLocalPoint(br);
    r = Rect{tl.v, tl.h, br.v, br.h};
    StColorPenSaver saver;
    const RGBColor black = {0, 0, 0}, white = {65535, 65535, 65535};
    SetForeColorRGB(&black);
    PenMoveTo(r.left, int16_t(r.bottom - 1));
    PenLineTo(r.left, r.top);
    PenLineTo(int16_t(r.right - 1), r.top);
    PenMoveTo(int16_t(r.right - 1), int16_t(r.top + 1));
    PenLineTo(int16_t(r.right - 1), int16_t(r.bottom - 1));
    PenLineTo(int16_t(r.left + 1), int16_t(r.bottom - 1));
    // Keeps the white fill off the black outline just drawn.
    InsetRect(&r, 1, 1);
    SetForeColorRGB(&white);
    PaintRectangle(&r);
}

void CViewDivider::AdaptToSuperFrameSize(int32_t dw, int32_t dh, bool refresh)
{
    LView::AdaptToSuperFrameSize(dw, dh, refresh);
    LPane* first = FindPaneByID(mPaneAID);
    LPane* second = FindPaneByID(mPaneBID);
    if (first == nullptr || second == nullptr)
        return;
    SDimension16 a, b;
    first->GetFrameSize(a);
    second->GetFrameSize(b);
    if (mSideBySide && dw != 0) {
        // The second pane takes the whole change of width while it stays above its minimum, so the
        // first keeps its size. A minimum of 0 sets no limit.
        if (mPaneBMinSize == 0 || b.width + dw > mPaneBMinSize) {
            second->ResizeFrameBy(int16_t(dw), 0, refresh);
        } else {
            // The second pane down to its minimum, the first takes the rest while it can.
            const int32_t bPart = mPaneBMinSize - b.width;
            // With the second pane at 200, its minimum 150 and dw -80, bPart is -50 and aPart -30:
            // the second ends at 150 and the first gives up the other 30.
            const int32_t aPart = dw - bPart;
            if (a.width + aPart <= mPaneAMinSize)
                return;
            first->ResizeFrameBy(int16_t(aPart), 0, refresh);
            second->MoveBy(aPart, 0, refresh);
            second->ResizeFrameBy(int16_t(bPart), 0, refresh);
        }
    } else if (!mSideBySide && dh != 0) {
        // The fraction is cut off and the second pane gets the remainder, so the parts add up to
        // dh: 101 at a ratio of 0.8 splits into 80 and 21. The ratio is not stored again here, so
        // this rounding does not creep into it.
        const int32_t aPart = int32_t(float(dh) * mRatio);
        first->ResizeFrameBy(0, int16_t(aPart), refresh);
        second->MoveBy(0, aPart, refresh);
        second->ResizeFrameBy(0, int16_t(dh - aPart), refresh);
    }
}

void CViewDivider::ListenToMessage(MessageT message, void* parameter)
{
    if (message != 'expD' || parameter == nullptr)
        return;
    // A value of 1 widens the first pane; other values narrow it.
    if (*static_cast<const int32_t*>(parameter) == 1) {
        mPaneAMinSize = int16_t(mPaneAMinSize + kExpandStep);
        TrackDivider(kExpandStep, 0, true);
    } else {
        // The minimum has to drop before the move. A pane at its minimum of 156 can then shrink by
        // 56 to 100; in the other order MoveDivider would clamp the step to nothing.
        mPaneAMinSize = int16_t(mPaneAMinSize - kExpandStep);
        TrackDivider(-kExpandStep, 0, true);
    }
    if (LPane* second = FindPaneByID(mPaneBID))
        second->Refresh();
}
