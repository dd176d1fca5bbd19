/*
 * Draws a slider and turns mouse positions into values of its control. CalcThumbRect places the
 * thumb for a value and ValueForPoint does the reverse, both along the frame's longer side less
 * one thumb, so a change to the geometry of one must be made in the other. A press begins tracking
 * in TrackHotSpot; each move then runs through TrackTo, which sets the value and redraws at once.
 */
#include "framework/LGASliderImp.h"
#include "framework/LControlPane.h"
#include "port/QuickDraw.h"

bool LGASliderImp::IsHorizontal() const
{
    SDimension16 size;
    mControlPane->GetFrameSize(size);
    return size.width >= size.height;
}

void LGASliderImp::CalcThumbRect(Rect& thumb) const
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    const int32_t minValue = mControlPane->GetMinValue(), range = mControlPane->GetMaxValue() - minValue;
    const bool horizontal = IsHorizontal();
    const int32_t length = (horizontal ? frame.right - frame.left : frame.bottom - frame.top) - kThumbSize;
    // The product is taken in 64 bits so that a wide range does not overflow it. With values 0 to
    // 100, a frame 111 long and value 25, length is 100 and the offset 25; an empty range or too
    // short a frame leaves the thumb at the minimum.
    const int32_t offset = range > 0 && length > 0 ? int32_t(int64_t(mControlPane->GetValue() - minValue) * length / range) : 0;
    if (horizontal) {
        const int16_t top = int16_t(frame.top + (frame.bottom - frame.top - kThumbSize) / 2);
        thumb = Rect{top, int16_t(frame.left + offset), int16_t(top + kThumbSize), int16_t(frame.left + offset + kThumbSize)};
    } else {
        // The minimum at the bottom.
        const int16_t left = int16_t(frame.left + (frame.right - frame.left - kThumbSize) / 2);
        const int16_t bottom = int16_t(frame.bottom - offset);
        thumb = Rect{int16_t(bottom - kThumbSize), left, bottom, int16_t(left + kThumbSize)};
    }
}

int32_t LGASliderImp::ValueForPoint(Point local) const
{
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    const int32_t minValue = mControlPane->GetMinValue(), range = mControlPane->GetMaxValue() - minValue;
    const bool horizontal = IsHorizontal();
    const int32_t length = (horizontal ? frame.right - frame.left : frame.bottom - frame.top) - kThumbSize;
    if (length <= 0 || range <= 0)
        return minValue;
    // Half a thumb is taken off so that the thumb centres on the mouse.
    int32_t along = horizontal ? local.h - frame.left - kThumbSize / 2 : frame.bottom - local.v - kThumbSize / 2;
    if (along < 0)
        along = 0;
    if (along > length)
        along = length;
    // Adding half the length rounds to the nearest value: range 10, length 100 and along 37 give
    // 420 / 100, so 4 above the minimum.
    return minValue + int32_t((int64_t(along) * range + length / 2) / length);
}

void LGASliderImp::DrawSelf()
{
    if (mControlPane == nullptr)
        return;
    Rect frame;
    mControlPane->CalcLocalFrameRect(frame);
    mControlPane->ApplyForeAndBackColors();
    EraseRectangle(&frame);
    const bool dimmed = !IsActiveAndEnabled();
    Rect groove = frame;
    if (IsHorizontal()) {
        groove.top = int16_t((frame.top + frame.bottom) / 2 - 2);
        groove.bottom = int16_t(groove.top + 4);
        // The groove stops half a thumb short of each end, the furthest the thumb's centre can go.
        InsetRect(&groove, kThumbSize / 2, 0);
    } else {
        groove.left = int16_t((frame.left + frame.right) / 2 - 2);
        groove.right = int16_t(groove.left + 4);
        InsetRect(&groove, 0, kThumbSize / 2);
    }
    FillWithRamp(groove, dimmed ? 2 : 4);
    DrawBevelEdges(groove, 7, UGAColorRamp::colorRamp_White);
    Rect thumb;
    CalcThumbRect(thumb);
    FillWithRamp(thumb, mPushed ? 7 : (dimmed ? 2 : 3));
    FrameWithRamp(thumb, dimmed ? 7 : UGAColorRamp::colorRamp_Black);
}

bool LGASliderImp::TrackHotSpot(int16_t, Point where, int16_t)
{
    SetPushedState(true);
    BeginTracking(mControlPane);
    TrackTo(where);
    return false;
}

void LGASliderImp::TrackTo(Point local)
{
    mControlPane->SetValue(ValueForPoint(local));
    DrawNow();
}

void LGASliderImp::TrackMouseMove(const EventRecord& event)
{
    Point where = {int16_t(event.pt.y), int16_t(event.pt.x)};
    mControlPane->GlobalToPortPoint(where);
    mControlPane->PortToLocalPoint(where);
    TrackTo(where);
}

void LGASliderImp::TrackMouseUp(const EventRecord& event)
{
    // The release position counts as a last move, so it must be handled before tracking ends.
    TrackMouseMove(event);
    EndTracking();
    SetPushedState(false);
}

void LGASliderImp::TrackCaptureLost()
{
    // The value stays as last dragged; only the pushed look is undone.
    SetPushedState(false);
}
