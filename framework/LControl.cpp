/*
 * Keeps a value within a range, broadcasts its changes and follows the mouse during a press on a
 * hot spot. ClickSelf starts the tracking, mouse moves report entering and leaving through
 * HotSpotAction, and a release or lost capture ends it. Only a release inside leads to
 * HotSpotResult, where subclasses act. mTrackingHotSpot tells whether a press is being followed.
 */
#include "framework/LControl.h"
#include "framework/LStream.h"

LControl::LControl(const SPaneInfo& pane, MessageT valueMessage, int32_t value, int32_t minValue, int32_t maxValue)
    : LPane(pane), mValueMessage(valueMessage), mValue(value), mMinValue(minValue), mMaxValue(maxValue)
{
    // Limited here and not through SetValue, so construction broadcasts nothing.
    if (mValue < mMinValue)
        mValue = mMinValue;
    if (mValue > mMaxValue)
        mValue = mMaxValue;
}

LControl::LControl(LStream* stream) : LPane(stream)
{
    // The fields are kept as read, without limiting the value, since LBevelButton unpacks other
    // data from them.
    mValueMessage = stream->ReadInt32();
    mValue = stream->ReadInt32();
    mMinValue = stream->ReadInt32();
    mMaxValue = stream->ReadInt32();
}

void LControl::SetValue(int32_t value)
{
    if (value < mMinValue)
        value = mMinValue;
    if (value > mMaxValue)
        value = mMaxValue;
    // Compared after limiting: at value 10 with maximum 10, setting 15 changes nothing and sends
    // no message.
    if (value == mValue)
        return;
    mValue = value;
    BroadcastValueMessage();
}

void LControl::SetMinValue(int32_t value)
{
    mMinValue = value;
    // Raising the minimum to 5 at value 3 sets the value to 5 and broadcasts; a value that still
    // fits sends nothing.
    if (mValue < value)
        SetValue(value);
}

void LControl::SetMaxValue(int32_t value)
{
    mMaxValue = value;
    if (mValue > value)
        SetValue(value);
}

void LControl::BroadcastValueMessage()
{
    if (mValueMessage != msg_Nothing) {
        // Listeners get the address of a copy, so writing through it does not alter the control.
        int32_t value = mValue;
        BroadcastMessage(mValueMessage, &value);
    }
}

bool LControl::PointInHotSpot(Point where, int16_t) const
{
    Rect frame;
    CalcLocalFrameRect(frame);
    // The whole frame is hot, whatever the hot spot number; the right and bottom edges lie
    // outside.
    return where.h >= frame.left && where.h < frame.right && where.v >= frame.top && where.v < frame.bottom;
}

bool LControl::TrackHotSpot(int16_t hotSpot, Point where, int16_t)
{
    BeginHotSpotTracking(hotSpot, where);
    // False tells ClickSelf that the result is still to come, from TrackMouseUp. An override that
    // tracks to the end itself answers true.
    return false;
}

void LControl::SimulateHotSpotClick(int16_t hotSpot)
{
    if (hotSpot == kNoHotSpot)
        return;
    HotSpotAction(hotSpot, true, false);
    HotSpotAction(hotSpot, false, true);
    HotSpotResult(hotSpot);
}

void LControl::ClickSelf(const SMouseDownEvent& event)
{
    const int16_t hotSpot = FindHotSpot(event.whereLocal);
    if (hotSpot <= kNoHotSpot)
        return;
    FocusDraw();
    if (TrackHotSpot(hotSpot, event.whereLocal, int16_t(ModifierKeyState())))
        HotSpotResult(hotSpot);
}

void LControl::BeginHotSpotTracking(int16_t hotSpot, Point where)
{
    mTrackingHotSpot = hotSpot;
    mTrackingInside = PointInHotSpot(where, hotSpot);
    if (mTrackingInside)
        HotSpotAction(hotSpot, true, false);
    BeginTracking(this);
}

Point LControl::LocalPointOf(const EventRecord& event) const
{
    // Point takes the vertical coordinate first.
    Point where = {int16_t(event.pt.y), int16_t(event.pt.x)};
    GlobalToPortPoint(where);
    PortToLocalPoint(where);
    return where;
}

void LControl::TrackMouseMove(const EventRecord& event)
{
    if (mTrackingHotSpot == kNoHotSpot)
        return;
    const bool inside = PointInHotSpot(LocalPointOf(event), mTrackingHotSpot);
    if (inside != mTrackingInside) {
        const bool previous = mTrackingInside;
        mTrackingInside = inside;
        HotSpotAction(mTrackingHotSpot, inside, previous);
    }
}

void LControl::TrackMouseUp(const EventRecord& event)
{
    // Takes in the release position first, so mTrackingInside is current when it decides the
    // result.
    TrackMouseMove(event);
    EndHotSpotTracking(mTrackingInside);
}

void LControl::TrackCaptureLost()
{
    EndHotSpotTracking(false);
}

void LControl::EndHotSpotTracking(bool goodTrack)
{
    const int16_t hotSpot = mTrackingHotSpot;
    if (hotSpot == kNoHotSpot)
        return;
    // Cleared before the calls below, so a TrackCaptureLost arriving during them returns at once
    // and the tracking is not ended twice.
    mTrackingHotSpot = kNoHotSpot;
    mTrackingInside = false;
    EndTracking();
    DoneTracking(hotSpot, goodTrack);
    if (goodTrack)
        HotSpotResult(hotSpot);
}
