/*
 * Turns mouse drags into scroll steps for the preview's scroller, through one shared tracker.
 * BeginTracking stores the view that is searched for the scroller, a press records the start
 * point, and moves scroll by the distance since the last point. Releasing the button ends the
 * tracking.
 */
#include "editor/preview/HandTracker.h"
#include "editor/controls/CScrollerView.h"
#include "editor/controls/TimelineCursors.h"
#include "port/LException.h"
#include <cstdint>

namespace {

constexpr PaneIDT kPreviewScroller = 'pvuS';

Point ScreenPointOf(const EventRecord& event) { return Point{int16_t(event.pt.y), int16_t(event.pt.x)}; }

// Scrolling is clamped to the image anyway; a jump across the whole 16-bit plane must not wrap.
int16_t ToDelta(int32_t d) { return int16_t(d > INT16_MAX ? INT16_MAX : d < INT16_MIN ? INT16_MIN : d); }

}  // namespace

HandTracker& HandTracker::Shared()
{
    static HandTracker tracker;
    return tracker;
}

void HandTracker::BeginTracking(LView* view)
{
    mView = view;
    XTrackable::BeginTracking(view);
}

Boolean HandTracker::TrackMouseDown(const EventRecord& event)
{
    mButtonDown = true;
    mLastPoint = ScreenPointOf(event);
    TrackMouseMove(event);
    return IsTracking();
}

void HandTracker::TrackMouseMove(const EventRecord& event)
{
    const Point now = ScreenPointOf(event);
    // An event at the same point ends here, before the scroller is looked up.
    if (!IsTracking() || mView == nullptr || (now.h == mLastPoint.h && now.v == mLastPoint.v))
        return;
    auto* scroller = dynamic_cast<CScrollerView*>(mView->FindPaneByID(kPreviewScroller));
    ThrowIfNil(scroller);
    // The image follows the mouse: the scroll position moves against it.
    const int32_t dh = mLastPoint.h - now.h;
    // Dragging down from v 100 to 110 gives -10, so the scroll position drops and the picture
    // moves down.
    const int32_t dv = mLastPoint.v - now.v;
    if (dh != 0 || dv != 0)
        scroller->ScrollByDelta(ToDelta(dh), ToDelta(dv));
    // Each step is measured from the last handled point, not from the press.
    mLastPoint = now;
}

void HandTracker::TrackMouseUp(const EventRecord&)
{
    // A release counts only after a press seen by TrackMouseDown.
    if (IsTracking() && mButtonDown) {
        mButtonDown = false;
        EndTracking();
    }
}

Boolean HandTracker::TrackSetCursor(const EventRecord&)
{
    SetTimelineCursor(kClosedHandCursor);
    return true;
}

void HandTracker::TrackOwnerGoing(XTrackOwner* pane)
{
    // Another pane going leaves the drag's state alone.
    if (pane != nullptr && pane == GetTrackOwner()) {
        mView = nullptr;
        mButtonDown = false;
    }
    XTrackable::TrackOwnerGoing(pane);
}
