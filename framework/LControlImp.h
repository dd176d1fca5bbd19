// A control's drawing and tracking, chosen by implementation class ID: the control pane keeps
// value, range and broadcasting, its implementation draws it, finds and tracks its hot spots and
// keeps what only the look needs (title, text traits, pushed state).
#pragma once
#include "port/MacTypes.h"
#include <cstdint>

class LControlPane;
class LStream;

class LControlImp {
public:
    // Made through the registry with the stream of its control (null for a control made from
    // values); the control then initialises it.
    explicit LControlImp(LStream* stream = nullptr) {}
    virtual ~LControlImp() = default;
    LControlImp(const LControlImp&) = delete;
    LControlImp& operator=(const LControlImp&) = delete;

    // From the control's view stream: control kind (2), text traits ID (2), title (Str255), then
    // the initialisation from values with reference constant 0.
    virtual void Init(LControlPane* controlPane, LStream* stream);
    // The base records the control pane only.
    virtual void Init(LControlPane* controlPane, int16_t controlKind, ConstStr255Param title, int16_t textTraitsId,
                      int32_t refCon);
    virtual void FinishCreateSelf() {}

    virtual void DrawSelf() {}
    // Hot spots, in the control pane's local coordinates: 0 none; the base has one, the frame.
    virtual int16_t FindHotSpot(Point where) const;
    virtual bool PointInHotSpot(Point where, int16_t hotSpot) const;
    // True when the click is over and its result is due now; false when the control goes on
    // tracking the mouse (the base begins the control's own tracking) or nothing happened.
    virtual bool TrackHotSpot(int16_t hotSpot, Point where, int16_t modifiers);
    // The mouse went into or out of the hot spot while tracking.
    virtual void HotSpotAction(int16_t hotSpot, bool currInside, bool prevInside);
    // Tracking ended, over the hot spot or not.
    virtual void DoneTracking(int16_t hotSpot, bool goodTrack) { SetPushedState(false); }
    virtual void SetPushedState(bool pushed) {}
    virtual bool IsPushed() const { return false; }

    // Told before the control's own value or range changes.
    virtual void SetValue(int32_t value) {}
    virtual void SetMinValue(int32_t value) {}
    virtual void SetMaxValue(int32_t value) {}
    virtual StringPtr GetDescriptor(Str255 descriptor) const;
    virtual void SetDescriptor(ConstStr255Param descriptor) {}
    virtual int16_t GetTextTraitsID() const { return 0; }
    virtual void SetTextTraitsID(int16_t id) {}

    // The control's states changed.
    virtual void ShowSelf() {}
    virtual void HideSelf() {}
    virtual void ActivateSelf() { Refresh(); }
    virtual void DeactivateSelf() { Refresh(); }
    virtual void EnableSelf() { Refresh(); }
    virtual void DisableSelf() { Refresh(); }

    LControlPane* GetControlPane() const { return mControlPane; }

protected:
    // Invalidates the control; drawn at the next paint.
    void Refresh() const;
    // Draws the control at once where it can be seen.
    void DrawNow();
    bool IsActiveAndEnabled() const;

    LControlPane* mControlPane = nullptr;
};
