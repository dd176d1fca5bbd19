/*
 * Draws a slider and converts between the control's whole value and the thumb's place on the
 * track. TrackHotSpot starts a drag by jumping to the click, TrackMouseMove carries it on, and
 * TrackMouseUp or TrackCaptureLost ends it. The control pane holds the value, while mThumbPos
 * holds the thumb's place during a drag. mIsTracking stops SetValue from moving a thumb that is
 * already drawn in place, and mMouseIsDown spans the whole drag, so the two flags change at
 * different moments.
 */
#include "editor/controls/CSliderImp.h"
#include "framework/LControlPane.h"
#include "framework/LGAGraphicImps.h"
#include "port/QuickDraw.h"
#include "port/Regions.h"

void CSliderImp::Init(LControlPane* controlPane, int16_t controlKind, ConstStr255Param title, int16_t textTraitsId,
                      int32_t refCon)
{
    LGAControlImp::Init(controlPane, controlKind, title, textTraitsId, refCon);
    SDimension16 size = {0, 0};
    if (controlPane != nullptr)
        controlPane->GetFrameSize(size);
    // The direction is settled here and not at each drawing. A square frame, or no pane at all,
    // counts as vertical.
    mIsHorizontal = size.height < size.width;
}

// ---- Geometry ----

int16_t CSliderImp::TrackStart() const
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    return mIsHorizontal ? int16_t(frame.left + 5) : int16_t(frame.bottom - 5);
}

int16_t CSliderImp::TrackEnd() const
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    // On a vertical slider the end lies above the start: a frame from 0 to 120 runs from 115 to
    // 18. Code that compares positions must not assume that the start is the smaller.
    return mIsHorizontal ? int16_t(frame.right - 9) : int16_t(frame.top + 18);
}

int16_t CSliderImp::TrackLength() const
{
    SDimension16 size;
    mControlPane->GetFrameSize(size);
    // The length of the painted bar, 3 less at either end as in DrawTrack, and not the thumb's
    // travel: a horizontal frame 120 wide gives 114, while the thumb travels 106.
    return int16_t((mIsHorizontal ? size.width : size.height) - 6);
}

void CSliderImp::CalcThumbRect(Rect& rect, int16_t position) const
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    // The position is the thumb's left edge when horizontal but its bottom edge when vertical: at
    // 50 it covers 50 to 56, or 44 to 50.
    if (mIsHorizontal)
        rect = Rect{int16_t(frame.top + 4), position, int16_t(frame.top + 13), int16_t(position + 6)};
    else
        rect = Rect{int16_t(position - 6), int16_t(frame.left + 4), position, int16_t(frame.left + 13)};
}

HRGN CSliderImp::ThumbRegion(const Rect& rect) const
{
    return CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
}

int16_t CSliderImp::ValueToPositionFloat(float value) const
{
    const int32_t minValue = mControlPane->GetMinValue(), maxValue = mControlPane->GetMaxValue();
    const int16_t start = TrackStart(), end = TrackEnd();
    // The ends are tested first, which holds outside values to the track and keeps an empty range
    // (minimum equal to maximum) away from the division below.
    if (value >= float(maxValue))
        return end;
    if (value <= float(minValue))
        return start;
    // Adding 0.5 rounds to the nearest place. With a range of 0 to 100 on a track from 5 to 111,
    // the value 50 gives 58.5, cut to 58.
    return int16_t(double(end - start) / double(maxValue - minValue) * (double(value) - minValue) + start + 0.5);
}

int16_t CSliderImp::ValueToPosition(int32_t value) const
{
    const int32_t minValue = mControlPane->GetMinValue(), maxValue = mControlPane->GetMaxValue();
    const int16_t start = TrackStart(), end = TrackEnd();
    if (value >= maxValue)
        return end;
    if (value <= minValue)
        return start;
    return int16_t(double(end - start) / double(maxValue - minValue) * double(value - minValue) + start + 0.5);
}

int32_t CSliderImp::PositionToValue(int16_t position) const
{
    const int32_t minValue = mControlPane->GetMinValue(), maxValue = mControlPane->GetMaxValue();
    const int16_t start = TrackStart(), end = TrackEnd();
    // The ends give the exact limits without rounding, and the second test avoids dividing by a
    // track of no length.
    if (position == end)
        return maxValue;
    if (position == start || end == start)
        return minValue;
    // Positions off the track are not held to the range: with 0 to 100 on a track from 5 to 111,
    // position 58 gives 50 but position 2 gives -2.
    return int32_t(double(maxValue - minValue) / double(end - start) * double(position - start) + minValue + 0.5);
}

float CSliderImp::PositionToValueFloat(int16_t position) const
{
    // The result is a whole number, so the snap in TrackMouseUp lands on the place of a value the
    // control can hold.
    return float(PositionToValue(position));
}

// ---- Drawing ----

void CSliderImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    // The track comes first because its bar would paint over the thumb.
    DrawTrack();
    // While the mouse is down the drag draws the thumb, unless it sits at the value's place.
    if (mMouseIsDown && mThumbPos != ValueToPosition(mControlPane->GetValue()))
        return;
    Rect thumb;
    CalcThumbRect(thumb, ValueToPositionFloat(float(mControlPane->GetValue())));
    DrawThumb(thumb);
}

void CSliderImp::DrawTrack()
{
    const RGBColor black = {0, 0, 0}, white = {0xFFFF, 0xFFFF, 0xFFFF};
    SetForeColorRGB(&black);
    SetBackColorRGB(&white);
    PenNormal();
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    Rect r = frame;
    InsetRect(&r, 3, 3);
    const RGBColor bar = {0xBBBB, 0xBBBB, 0xBBBB}, light = {0xEEEE, 0xEEEE, 0xEEEE}, dark = {0x7777, 0x7777, 0x7777};
    SetForeColorRGB(&bar);
    PaintRectangle(&r);
    XGrafPort* port = CurrentPort();
    if (mIsHorizontal) {
        // The groove is a dark line beside a light one: a frame 20 high gives c = 10, with dark on
        // row 9 and light on row 10.
        const int16_t c = int16_t((r.top + r.bottom) / 2);
        // Lines end on their end point (the port's leave it out).
        SetForeColorRGB(&light);
        PenMoveTo(int16_t(r.left + 8), c);
        PenLineTo(int16_t(r.right - 8), c);
        port->SetPixelColor(int16_t(r.right - 8), c, &light);
        // Darkens the first pixel of the light line to close the groove's end, so it must follow
        // that line.
        port->SetPixelColor(int16_t(r.left + 8), c, &dark);
        SetForeColorRGB(&dark);
        PenMoveTo(int16_t(r.left + 8), int16_t(c - 1));
        PenLineTo(int16_t(r.right - 8), int16_t(c - 1));
        port->SetPixelColor(int16_t(r.right - 8), int16_t(c - 1), &dark);
    } else {
        const int16_t c = int16_t((r.left + r.right) / 2);
        SetForeColorRGB(&light);
        PenMoveTo(c, int16_t(r.top + 8));
        PenLineTo(c, int16_t(r.bottom - 8));
        port->SetPixelColor(c, int16_t(r.bottom - 8), &light);
        port->SetPixelColor(c, int16_t(r.top + 8), &dark);
        SetForeColorRGB(&dark);
        PenMoveTo(int16_t(c - 1), int16_t(r.top + 8));
        PenLineTo(int16_t(c - 1), int16_t(r.bottom - 8));
        port->SetPixelColor(int16_t(c - 1), int16_t(r.bottom - 8), &dark);
    }
}

void CSliderImp::DrawThumb(const Rect& rect)
{
    DrawPictureResource(kThumbPicture, rect);
}

void CSliderImp::MoveThumb(int16_t from, int16_t to)
{
    Rect target;
    CalcThumbRect(target, to);
    if (from != to) {
        // The old thumb goes under the track, clipped to where the new one will not be.
        Rect old;
        CalcThumbRect(old, from);
        HRGN oldArea = ThumbRegion(old);
        HRGN newArea = ThumbRegion(target);
        HRGN saved = NewRegion();
        GetClip(saved);
        // An empty saved region is taken as no clip at all. Intersecting with it would leave
        // nothing to repaint, so it is skipped here and null is set afterwards.
        const bool hadClip = !EmptyRgn(saved);
        HRGN clip = NewRegion();
        // Only the uncovered strip is repainted: moving from 50 to 53 redraws the track from 50 to
        // 53, and the new thumb's area is not wiped first.
        DiffRgn(oldArea, newArea, clip);
        if (hadClip)
            SectRgn(clip, saved, clip);
        SetClip(clip);
        DrawTrack();
        if (hadClip)
            SetClip(saved);
        else
            CurrentPort()->SetClip(nullptr);
        DisposeRegion(clip);
        DisposeRegion(saved);
        DisposeRegion(oldArea);
        DisposeRegion(newArea);
    }
    // Drawn after the clip is restored, since the strip's clip leaves out this very area. It is
    // also drawn when the thumb has not moved.
    DrawThumb(target);
}

// ---- Values ----

void CSliderImp::SetValue(int32_t value)
{
    // Only the thumb is moved here. The old place comes from the pane's value, so this must run
    // before the pane stores the new one, or the two are equal and nothing moves.
    if (mIsTracking || mControlPane == nullptr || value == mControlPane->GetValue())
        return;
    if (mControlPane->FocusExposed())
        MoveThumb(ValueToPosition(mControlPane->GetValue()), ValueToPosition(value));
}

void CSliderImp::SetValueFloat(float value)
{
    if (mControlPane == nullptr)
        return;
    // The fraction is dropped for the pane but kept for the thumb: going from 5 to 7.6 stores 7
    // and draws the thumb at the place of 7.6. A further change to 7.9 moves nothing, as the whole
    // part is the same.
    const int32_t whole = int32_t(value);
    if (!mIsTracking && whole != mControlPane->GetValue() && mControlPane->FocusExposed())
        MoveThumb(ValueToPositionFloat(float(mControlPane->GetValue())), ValueToPositionFloat(value));
    const bool wasTracking = mIsTracking;
    mIsTracking = true;  // the thumb is already where the value puts it
    mControlPane->SetValue(whole);
    mIsTracking = wasTracking;
}

// ---- Hot spots and tracking ----

int16_t CSliderImp::FindHotSpot(Point where) const
{
    Rect thumb;
    CalcThumbRect(thumb, ValueToPosition(mControlPane->GetValue()));
    // There is no miss: a point outside the thumb counts as the track, wherever it is.
    return PtInRectangle(where, &thumb) ? kThumbPart : kTrackPart;
}

bool CSliderImp::PointInHotSpot(Point where, int16_t hotSpot) const
{
    if (hotSpot != kThumbPart)
        return false;
    Rect thumb;
    CalcThumbRect(thumb, ValueToPosition(mControlPane->GetValue()));
    return PtInRectangle(where, &thumb);
}

bool CSliderImp::TrackHotSpot(int16_t hotSpot, Point where, int16_t)
{
    if (hotSpot != kThumbPart && hotSpot != kTrackPart)
        return false;
    mMouseIsDown = true;
    BeginTracking(mControlPane);
    // Sent before the value changes, so a listener can still read the value from before the click.
    mControlPane->BroadcastMessage(msg_BeginTracking, mControlPane);
    // The thumb centres under the click.
    const int16_t position = mIsHorizontal ? int16_t(where.h - 3) : int16_t(where.v + 3);
    mControlPane->SetValue(PositionToValue(position));
    // Read back from the pane, so the drag starts from the value it really holds and the thumb's
    // place follows from that, not from the click.
    mDownValue = mControlPane->GetValue();
    mDownThumbPos = mThumbPos = ValueToPosition(mDownValue);
    mDownPoint = where;
    // Set only now: during the SetValue above the thumb still had to be free to jump to the click.
    mIsTracking = true;
    // The drag goes on in TrackMouseMove and TrackMouseUp, so false here does not mean that the
    // click was refused.
    return false;
}

Point CSliderImp::LocalPointOf(const EventRecord& event) const
{
    // A Point takes the vertical coordinate first.
    Point where = {int16_t(event.pt.y), int16_t(event.pt.x)};
    mControlPane->GlobalToPortPoint(where);
    mControlPane->PortToLocalPoint(where);
    return where;
}

void CSliderImp::TrackMouseMove(const EventRecord& event)
{
    if (!mIsTracking)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    Rect slop = frame;
    InsetRect(&slop, -kTrackingSlop, -kTrackingSlop);
    const Point where = LocalPointOf(event);
    const int16_t previous = mThumbPos;
    // Measured from the mouse-down and not from the last move, so overshooting an end adds up to
    // nothing: the thumb leaves the end only when the mouse is back at the matching place.
    int32_t position = mDownThumbPos;
    if (PtInRectangle(where, &slop)) {
        position += mIsHorizontal ? where.h - mDownPoint.h : where.v - mDownPoint.v;
        const int16_t start = TrackStart(), end = TrackEnd();
        const int16_t low = start < end ? start : end, high = start < end ? end : start;
        if (position < low)
            position = low;
        if (position > high)
            position = high;
    }
    // Outside the slop the thumb goes back to where the mouse went down.
    mThumbPos = int16_t(position);
    if (mThumbPos == previous)
        return;
    if (mControlPane->FocusDraw())
        MoveThumb(previous, mThumbPos);
    mControlPane->SetValue(PositionToValue(mThumbPos));
}

void CSliderImp::TrackMouseUp(const EventRecord& event)
{
    if (!mMouseIsDown)
        return;
    // Takes in the final mouse position, and must come before mIsTracking is cleared, as
    // TrackMouseMove does nothing without it.
    TrackMouseMove(event);
    mIsTracking = false;
    if (mControlPane->FocusDraw()) {
        if (mThumbPos == mDownThumbPos) {
            Rect thumb;
            CalcThumbRect(thumb, mDownThumbPos);
            DrawThumb(thumb);
        } else {
            // Snap the thumb to its value's place.
            const float value = PositionToValueFloat(mThumbPos);
            // With a range of 0 to 10 on a track from 5 to 111, a thumb let go at 60 gives the
            // value 5, whose place is 58.
            MoveThumb(mThumbPos, ValueToPositionFloat(value));
        }
    }
    mControlPane->SetValue(PositionToValue(mThumbPos));
    EndTracking();
    mControlPane->BroadcastMessage(msg_EndTracking, mControlPane);
    mMouseIsDown = false;
}

// Ends the drag without EndTracking, as the capture is gone already. Listeners still get
// msg_EndTracking to match the msg_BeginTracking they had.
void CSliderImp::TrackCaptureLost()
{
    if (!mMouseIsDown)
        return;
    mIsTracking = false;
    mMouseIsDown = false;
    // Back to the mouse-down state, and the drag ends as a drag does.
    if (mControlPane->FocusExposed() && mThumbPos != mDownThumbPos)
        MoveThumb(mThumbPos, mDownThumbPos);
    mThumbPos = mDownThumbPos;
    mIsTracking = true;  // the thumb is in place already
    mControlPane->SetValue(mDownValue);
    mIsTracking = false;
    mControlPane->BroadcastMessage(msg_EndTracking, mControlPane);
}
