// Controls: panes with a value held within a range, which broadcast their value message when the
// value changes, and hot spots that a click tracks until the mouse is released.
#pragma once
#include "framework/LBroadcaster.h"
#include "framework/LPane.h"
#include "port/XTrackable.h"

// Messages of the standard controls.
enum : MessageT {
    msg_ControlClicked = 300,  // a push button clicked: the control is the parameter
    msg_ScrollBarBegin = 203,  // a scroll bar's arrow or page tracking ended: the bar
    msg_ScrollBarEnd = 204,    // a scroll bar's thumb settled: the bar
    msg_ScrollBarAction = 205, // a scroll bar moved: SScrollBarMessage
};

class LControl : public LPane, public LBroadcaster, public XTrackable {
public:
    enum : int16_t { kNoHotSpot = 0 };

    LControl(const SPaneInfo& pane, MessageT valueMessage, int32_t value, int32_t minValue, int32_t maxValue);
    // Pane data, then value message (4), value (4), minimum (4), maximum (4), kept as they are:
    // some controls give these fields meanings of their own.
    explicit LControl(LStream* stream);

    int32_t GetValue() const override { return mValue; }
    // Held within the range; when it changed, the value message is broadcast.
    void SetValue(int32_t value) override;
    int32_t GetMinValue() const { return mMinValue; }
    int32_t GetMaxValue() const { return mMaxValue; }
    // A range that excludes the value brings the value inside it (with a broadcast).
    virtual void SetMinValue(int32_t value);
    virtual void SetMaxValue(int32_t value);
    MessageT GetValueMessage() const { return mValueMessage; }
    void SetValueMessage(MessageT message) { mValueMessage = message; }
    // The value message with a pointer to the value (int32), when the message is not 0.
    virtual void BroadcastValueMessage();
    // Stores the value as it is: no range, no broadcast, nothing redrawn (for views that show a
    // value outside the control's travel).
    void StoreValue(int32_t value) { mValue = value; }

    // Hot spots and their tracking, in local coordinates.
    virtual int16_t FindHotSpot(Point where) const { return 1; }
    virtual bool PointInHotSpot(Point where, int16_t hotSpot) const;
    virtual bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers);
    virtual void HotSpotAction(int16_t hotSpot, bool currInside, bool prevInside) {}
    virtual void HotSpotResult(int16_t hotSpot) {}
    virtual void DoneTracking(int16_t hotSpot, bool goodTrack) {}
    virtual void DoTrackAction(int16_t hotSpot, int32_t value) {}
    // A click without the mouse: the hot spot pushed, then its result.
    virtual void SimulateHotSpotClick(int16_t hotSpot);
    // Follows the mouse from a press on the hot spot until it is released (or the capture is
    // lost, which gives no result).
    void BeginHotSpotTracking(int16_t hotSpot, Point where);
    bool IsTrackingHotSpot() const { return mTrackingHotSpot != kNoHotSpot; }

    void ClickSelf(const SMouseDownEvent& event) override;
    void TrackMouseMove(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    void TrackCaptureLost() override;

protected:
    Point LocalPointOf(const EventRecord& event) const;

    MessageT mValueMessage = msg_Nothing;
    int32_t mValue = 0;
    int32_t mMinValue = 0;
    int32_t mMaxValue = 0;

private:
    void EndHotSpotTracking(bool goodTrack);

    int16_t mTrackingHotSpot = kNoHotSpot;
    bool mTrackingInside = false;
};
