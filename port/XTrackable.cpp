/*
 * Routes mouse events to one process-wide current tracker and takes the mouse capture for its
 * owner's window. BeginTracking installs the tracker, the Dispatch calls return false when there
 * is none, and EndTracking or CancelTracking removes it. A tracker's own flag counts only while it
 * is the current one.
 */
#include "port/XTrackable.h"

static XTrackable* gCurrentTracker = nullptr;
static Point gLastPoint = {0, 0};

XTrackable::~XTrackable()
{
    // A tracker that goes away while current must not be called any more.
    if (gCurrentTracker == this)
        EndTracking();
    // EndTracking clears the global only if the tracking flag was still set.
    if (gCurrentTracker == this)
        gCurrentTracker = nullptr;
    mOwner = nullptr;
    mTracking = false;
}

void XTrackable::BeginTracking(XTrackOwner* pane)
{
    if (pane == nullptr)
        return;
    mOwner = pane;
    gCurrentTracker = this;
    HWND window = pane->GetTrackWindow();
    if (GetCapture() != window)
        SetCapture(window);
    mTracking = true;
}

Boolean XTrackable::IsTracking()
{
    // A tracker replaced by another's BeginTracking loses its flag here, so its later EndTracking
    // leaves the new tracker and the capture alone.
    mTracking = mTracking && mOwner != nullptr && gCurrentTracker == this;
    return mTracking;
}

void XTrackable::EndTracking()
{
    if (IsTracking()) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: a CancelTracking
        // called from there finds no tracker and returns.
        gCurrentTracker = nullptr;
        HWND window = mOwner->GetTrackWindow();
        if (window != nullptr && GetCapture() == window)
            ReleaseCapture();
    }
    mOwner = nullptr;
    mTracking = false;
}

static Point PointOf(const EventRecord& event)
{
    return Point{int16_t(event.pt.y), int16_t(event.pt.x)};
}

Boolean XTrackable::DispatchMouseDown(const EventRecord& event)
{
    if (gCurrentTracker == nullptr)
        return false;
    gCurrentTracker->TrackMouseDown(event);
    gLastPoint = PointOf(event);
    return true;
}

Boolean XTrackable::DispatchMouseMove(const EventRecord& event)
{
    if (gCurrentTracker == nullptr)
        return false;
    XTrackable* tracker = gCurrentTracker;
    tracker->TrackSetCursor(event);
    // Setting the cursor may end or replace the tracking, so the move is delivered only if the
    // same tracker is still current.
    if (gCurrentTracker == tracker)
        tracker->TrackMouseMove(event);
    const Point now = PointOf(event);
    // The result tells whether the position changed since the last press or move; the tracker is
    // called even when it did not.
    const bool moved = now.v != gLastPoint.v || now.h != gLastPoint.h;
    gLastPoint = now;
    return moved;
}

Boolean XTrackable::DispatchMouseUp(const EventRecord& event)
{
    if (gCurrentTracker == nullptr)
        return false;
    gCurrentTracker->TrackMouseUp(event);
    return true;
}

Boolean XTrackable::DispatchSetCursor(const EventRecord& event)
{
    if (gCurrentTracker == nullptr)
        return false;
    gCurrentTracker->TrackSetCursor(event);
    return true;
}

void XTrackable::CancelTracking()
{
    XTrackable* tracker = gCurrentTracker;
    if (tracker == nullptr)
        return;
    // Told while owner and flag are still in place, since EndTracking clears both.
    tracker->TrackCaptureLost();
    tracker->EndTracking();
    gCurrentTracker = nullptr;
}

Boolean XTrackable::IsAnyTracking()
{
    return gCurrentTracker != nullptr && gCurrentTracker->mTracking;
}

XTrackable* XTrackable::CurrentTracker()
{
    return gCurrentTracker;
}

void XTrackable::TrackOwnerGoing(XTrackOwner* pane)
{
    if (pane != nullptr && pane == mOwner)
        EndTracking();
}

void XTrackable::ForgetOwner(XTrackOwner* pane)
{
    if (gCurrentTracker != nullptr && pane != nullptr)
        gCurrentTracker->TrackOwnerGoing(pane);
}
