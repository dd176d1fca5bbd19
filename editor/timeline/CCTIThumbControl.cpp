/*
 * Shows the current-time thumb and turns drags on it into frame changes. A click starts tracking,
 * and moves convert the mouse position to a frame, set it on the tick counter and broadcast
 * 'CTdg'. MoveToFrame places the thumb, and InvalidateOldPosition marks the place it left; both
 * use the same centring and the top kept from construction.
 */
#include "editor/timeline/CCTIThumbControl.h"
#include "base/Host.h"
#include "editor/curves/CTickCounter.h"
#include "editor/timeline/PortInvalidation.h"
#include "framework/LView.h"
#include "port/LException.h"
#include "port/Pictures.h"

CCTIThumbControl::CCTIThumbControl(CTickCounter* counter, const SPaneInfo& pane)
    : LControl(pane, 0, 0, 0, 0), mTickCounter(ThrowIfNil(counter)), mTop(pane.top)
{
}

CCTIThumbControl::~CCTIThumbControl()
{
    // Ending the tracking here keeps a drag from outliving the control.
    if (IsTracking())
        EndTracking();
}

void CCTIThumbControl::MoveToFrame(int32_t frame)
{
    const int32_t x = mTickCounter->FrameToPosition(uint32_t(frame));
    Rect r;
    CalcLocalFrameRect(r);
    // Half the width is taken off to centre the thumb: at x 100 and width 15, -15 / 2 truncates to
    // -7 and the left edge is 93.
    PlaceInSuperImageAt(x + (r.left - r.right) / 2, mTop, true);
}

int32_t CCTIThumbControl::GetCurrentFrame() const
{
    return mTickCounter->GetHost()->GetCurrentFrame();
}

void CCTIThumbControl::InvalidateOldPosition()
{
    ThrowIfNil(mSuperView);
    const int32_t p = mTickCounter->FrameToPosition(uint32_t(mTickCounter->GetPreviousFrame()));
    const int32_t left = p - mFrameSize.width / 2;
    SPoint32 scroll;
    mSuperView->GetScrollPosition(scroll);
    SPoint32 superFrame;
    mSuperView->GetFrameLocation(superFrame);
    // Changes image coordinates to port coordinates: a superview at 200, scrolled by 50, puts a
    // left edge of 93 at 243.
    const int32_t h = superFrame.h - scroll.h + left;
    const int32_t v = superFrame.v - scroll.v + mTop;
    InvalPortRect(this, Rect{int16_t(v), int16_t(h), int16_t(v + mFrameSize.height), int16_t(h + mFrameSize.width)});
}

void CCTIThumbControl::DrawSelf()
{
    FocusDraw();
    Rect r;
    CalcLocalFrameRect(r);
    const OSErr result = PlotIconID(&r, 5, mPressed ? 0x4000 : 0, 1003);
    if (result != 0)
        throw LException(result);
}

void CCTIThumbControl::ClickSelf(const SMouseDownEvent& event)
{
    if (TrackMouseDown(event.macEvent))
        BeginTracking(this);
}

Boolean CCTIThumbControl::TrackMouseDown(const EventRecord&)
{
    // DrawSelf picks the icon's pressed look from this flag, so the redraw follows it.
    mPressed = true;
    Refresh();
    return true;
}

void CCTIThumbControl::TrackMouseMove(const EventRecord& event)
{
    Point p = LocalPointOf(event);
    Rect frame;
    if (!CalcLocalFrameRect(frame))
        return;
    // A position left of zero counts as zero, so dragging past the start stays at the first frame.
    const int32_t frameNumber = mTickCounter->PositionToFrame(p.h < 0 ? 0 : p.h);
    if (frameNumber > mTickCounter->GetDuration())
        throw LException('asrt');
    // Moves within one frame do nothing: the drag snaps to whole frames.
    if (frameNumber == GetCurrentFrame())
        return;
    mTickCounter->SetCurrentFrame(frameNumber, true);
    // Runs after the new frame is set, because it reads the counter's previous frame to find the
    // area to redraw.
    InvalidateOldPosition();
    BroadcastMessage('CTdg', this);
}

void CCTIThumbControl::TrackMouseUp(const EventRecord&)
{
    mPressed = false;
    EndTracking();
    // The flag is already cleared, so this redraw shows the thumb released.
    Refresh();
}
