// The height drag shared by both halves of a curve row: a press in the bottom strip of the view
// starts it, every mouse step asks the window for a new row height (clamped) by broadcasting
// 'chCH' with the row view, and the release ends it. The window resizes the row during the
// broadcast, so each step measures from the height just set.
#pragma once
#include "framework/LPane.h"
#include "port/XTrackable.h"
#include <cstdint>

class CBaseCellView;

class XRowHeightTracker : public XTrackable {
public:
    enum : int16_t { kStripHeight = 4, kResizeCursor = 1129 };
    enum : int32_t { kMinRowHeight = 40, kMaxRowHeight = 600 };
    static constexpr MessageT msg_RowHeightRequested = 'chCH';

    // The row view broadcasts and is measured; it outlives this part of itself.
    explicit XRowHeightTracker(CBaseCellView& row);
    XRowHeightTracker(const XRowHeightTracker&) = delete;
    XRowHeightTracker& operator=(const XRowHeightTracker&) = delete;

    // -1 until a drag asked for a height.
    int32_t GetRequestedRowHeight() const { return mRequestedHeight; }
    // A point of the row view's own coordinates in its bottom strip.
    bool InResizeStrip(Point local) const;
    // Starts a drag when the press lies in the strip; false, doing nothing, elsewhere.
    bool BeginHeightDrag(const SMouseDownEvent& event);
    // The resize cursor over the strip and during a drag, the arrow elsewhere.
    void AdjustHeightCursor(Point portPoint);

    void TrackMouseUp(const EventRecord& event) override;
    void TrackMouseMove(const EventRecord& event) override;
    Boolean TrackSetCursor(const EventRecord& event) override;

protected:
    Point mLastMousePt = {0, 0};
    int32_t mRequestedHeight = -1;

private:
    CBaseCellView& mRow;
};
