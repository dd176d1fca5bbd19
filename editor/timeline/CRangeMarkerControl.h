// A marker of the marker band: an icon centred on a frame that the user drags along the frames.
#pragma once
#include "framework/LControl.h"

class CTickCounter;

class CRangeMarkerControl : public LControl {
public:
    // A null time scale throws 'nilP'. The pane's top is kept through every placement.
    CRangeMarkerControl(CTickCounter* counter, const SPaneInfo& pane, int16_t iconID);
    ~CRangeMarkerControl() override;

    // Centred on the frame's position, without redrawing.
    void MoveToFrame(int32_t frame);
    int32_t GetFrame() const { return mFrame; }
    int16_t GetIconID() const { return mIconID; }
    bool IsPressed() const { return mPressed; }

    void ClickSelf(const SMouseDownEvent& event) override;
    Boolean TrackMouseDown(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    // Follows the frame under the mouse; each change of frame broadcasts message 0 with the marker.
    void TrackMouseMove(const EventRecord& event) override;
    void TrackCaptureLost() override;

protected:
    void DrawSelf() override;

private:
    bool mPressed = false;
    CTickCounter* mTickCounter;
    int32_t mTop;
    int16_t mIconID;
    int32_t mFrame = 0;
};
