// The current-time thumb on the ruler: dragging it moves the current time in whole frames.
#pragma once
#include "framework/LControl.h"

class CTickCounter;

class CCTIThumbControl : public LControl {
public:
    // A null time scale throws 'nilP'.
    CCTIThumbControl(CTickCounter* counter, const SPaneInfo& pane);
    ~CCTIThumbControl() override;

    // Centred on the frame's position.
    void MoveToFrame(int32_t frame);
    int32_t GetCurrentFrame() const;
    // Where the thumb stood at the previous current frame.
    void InvalidateOldPosition();
    bool IsPressed() const { return mPressed; }

    void ClickSelf(const SMouseDownEvent& event) override;
    Boolean TrackMouseDown(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    void TrackMouseMove(const EventRecord& event) override;
    void TrackCaptureLost() override { mPressed = false; }

protected:
    void DrawSelf() override;

private:
    bool mPressed = false;
    CTickCounter* mTickCounter;
    int32_t mTop;
};
