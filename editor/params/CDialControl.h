// The circular angle control of an angle parameter's view ('Dial'): a dial picture with a
// needle. A drag turns the needle and reports the angle continuously, counting whole turns.
// Stream: the control's data, then the dial picture's resource id (int16).
#pragma once
#include "framework/LControl.h"

class CDialControl : public LControl {
public:
    enum : uint32_t { class_ID = 'Dial' };
    enum : MessageT { msg_DialBeginTracking = 'BgnT', msg_DialEndTracking = 'EndT' };
    // Angles are held within just under a hundred turns either way.
    static constexpr float kMaxAngle = 35999.0f;

    explicit CDialControl(LStream* stream);

    float GetAngle() const { return mAngle; }
    // Stores and shows the angle; nothing is broadcast.
    void SetAngle(float degrees);
    bool IsTrackingMouse() const { return mTracking; }
    int16_t GetPictureID() const { return mPictureID; }

    // The angle a local point stands for, taken as the turn of the current angle nearest to it.
    float PointToAngle(Point where) const;

    void ClickSelf(const SMouseDownEvent& event) override;
    // A press outside the frame inset by 4 pixels is not taken.
    Boolean TrackMouseDown(const EventRecord& event) override;
    void TrackMouseMove(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    void TrackCaptureLost() override;
    void DrawSelf() override;

private:
    bool PressAt(Point where);
    // A knob drawn in place of a dial picture that cannot be loaded.
    void DrawFace(const Rect& frame);

    float mAngle = 0.0f;
    Point mLastPoint = {0, 0};
    int16_t mPictureID = 0;
    bool mTracking = false;
};
