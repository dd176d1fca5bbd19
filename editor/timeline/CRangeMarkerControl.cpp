/*
 * Drags an icon from frame to frame along the timeline. A press starts mouse tracking; each move
 * turns the mouse position into a frame, and a new frame moves the marker and notifies the
 * listeners.
 */
#include "editor/timeline/CRangeMarkerControl.h"
#include "editor/curves/CTickCounter.h"
#include "port/LException.h"
#include "port/Pictures.h"

CRangeMarkerControl::CRangeMarkerControl(CTickCounter* counter, const SPaneInfo& pane, int16_t iconID)
    : LControl(pane, 0, 0, 0, 0), mTickCounter(ThrowIfNil(counter)), mTop(pane.top), mIconID(iconID)
{
}

CRangeMarkerControl::~CRangeMarkerControl()
{
    if (IsTracking())
        EndTracking();
}

// The frame must not be negative, since the unsigned cast would make it huge. Half the width is
// subtracted with truncation: an icon 15 wide at position 100 gets its left edge at 93.
void CRangeMarkerControl::MoveToFrame(int32_t frame)
{
    mFrame = frame;
    const int32_t x = mTickCounter->FrameToPosition(uint32_t(frame));
    Rect r;
    CalcLocalFrameRect(r);
    PlaceInSuperImageAt(x + (r.left - r.right) / 2, mTop, false);
}

void CRangeMarkerControl::DrawSelf()
{
    FocusDraw();
    Rect r;
    CalcLocalFrameRect(r);
    const OSErr result = PlotIconID(&r, 5, mPressed ? 0x4001 : 0, mIconID);
    if (result != 0)
        throw LException(result);
}

void CRangeMarkerControl::ClickSelf(const SMouseDownEvent& event)
{
    if (TrackMouseDown(event.macEvent))
        BeginTracking(this);
}

Boolean CRangeMarkerControl::TrackMouseDown(const EventRecord&)
{
    mPressed = true;
    Refresh();
    return true;
}

void CRangeMarkerControl::TrackMouseMove(const EventRecord& event)
{
    const Point p = LocalPointOf(event);
    Rect frame;
    if (!CalcLocalFrameRect(frame))
        return;
    // Left of the origin the drag stays at position 0. Moves within the current frame end below
    // without a redraw or broadcast.
    const int32_t frameNumber = mTickCounter->PositionToFrame(p.h < 0 ? 0 : p.h);
    if (frameNumber == mFrame)
        return;
    // Placing does not redraw, so both the place left and the new one are invalidated here.
    Refresh();
    MoveToFrame(frameNumber);
    Refresh();
    BroadcastMessage(0, this);
}

void CRangeMarkerControl::TrackMouseUp(const EventRecord&)
{
    mPressed = false;
    EndTracking();
    Refresh();
}

// Tracking has already ended here, so only the pressed look is undone; the marker keeps the last
// frame it reached.
void CRangeMarkerControl::TrackCaptureLost()
{
    mPressed = false;
    Refresh();
}
