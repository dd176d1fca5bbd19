// Mouse tracking: one object at a time follows the mouse from button-down to button-up, with
// the mouse captured for the native window of the pane it tracks for.
#pragma once
#include "port/EventRecord.h"

// What a tracker needs of the pane it tracks for: the native window that takes the capture.
class XTrackOwner {
public:
    virtual HWND GetTrackWindow() const = 0;

protected:
    ~XTrackOwner() = default;
};

class XTrackable {
public:
    virtual ~XTrackable();
    virtual Boolean TrackMouseDown(const EventRecord& event) { return false; }
    virtual Boolean TrackReserved(const EventRecord& event) { return false; }
    virtual void TrackMouseUp(const EventRecord& event) {}
    virtual void TrackMouseMove(const EventRecord& event) {}
    virtual Boolean TrackSetCursor(const EventRecord& event) { return false; }
    virtual void TrackCaptureLost() {}
    // A pane is going away: a tracker that tracks for it, or holds it otherwise, lets go of it
    // here. The base ends the tracking when the pane is its owner.
    virtual void TrackOwnerGoing(XTrackOwner* pane);

    void BeginTracking(XTrackOwner* pane);
    // A tracker that lost its place stops counting as tracking for good.
    Boolean IsTracking();
    void EndTracking();

    // Called by the window procedure and the message loop.
    static Boolean DispatchMouseDown(const EventRecord& event);
    static Boolean DispatchMouseMove(const EventRecord& event);  // true when the point moved
    static Boolean DispatchMouseUp(const EventRecord& event);
    static Boolean DispatchSetCursor(const EventRecord& event);
    static void CancelTracking();
    static Boolean IsAnyTracking();
    static XTrackable* CurrentTracker();
    // Called by every pane as it is destroyed: the current tracker forgets it.
    static void ForgetOwner(XTrackOwner* pane);

protected:
    XTrackOwner* GetTrackOwner() const { return mOwner; }

private:
    XTrackOwner* mOwner = nullptr;
    Boolean mTracking = false;
};
