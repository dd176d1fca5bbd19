// The hand tool: while the button is held over the composite preview, the picture follows the
// mouse by scrolling the preview's scroller ("pvuS") the other way. One for the program.
#pragma once
#include "port/XTrackable.h"

class LView;

class HandTracker : public XTrackable {
public:
    enum : int16_t { kClosedHandCursor = 2001 };

    static HandTracker& Shared();

    // The view that holds the scroller; tracking goes to it.
    void BeginTracking(LView* view);
    LView* GetTrackedView() const { return mView; }

    Boolean TrackMouseDown(const EventRecord& event) override;
    // A missing scroller, or a pane of another kind under its ID, throws 'nilP'.
    void TrackMouseMove(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    Boolean TrackSetCursor(const EventRecord& event) override;
    // The preview window going ends the drag.
    void TrackOwnerGoing(XTrackOwner* pane) override;

private:
    Point mLastPoint = {0, 0};
    bool mButtonDown = false;
    LView* mView = nullptr;
};
