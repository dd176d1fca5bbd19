// The colour parameters' picker button ('Pick'): a click arms the eyedropper, which samples the
// screen pixel under the mouse as it moves and hands each colour to the button until the next
// release. The button broadcasts 'Pick' after every colour and 'EndT' at the end; the colour is
// read from it, 0xAARRGGBB, opaque black at first. Stream: the bevel button's.
#pragma once
#include "editor/controls/CBroadcastBevelButton.h"
#include "port/XTrackable.h"

class CColorPickerControl : public CBroadcastBevelButton {
public:
    enum : uint32_t { class_ID = 'Pick' };
    enum : MessageT { msg_Picked = 'Pick', msg_PickingEnded = 'EndT' };

    explicit CColorPickerControl(LStream* stream) : CBroadcastBevelButton(stream) {}

    uint32_t GetColor() const { return mColor; }
    // Stores a sampled colour and broadcasts 'Pick'.
    void SetColor(uint32_t argb);
    void EndPicking();

    // A click released over the button arms the eyedropper.
    void TrackMouseUp(const EventRecord& event) override;

private:
    uint32_t mColor = 0xFF000000;
};

// The one eyedropper: follows the mouse for its button after the button's click.
class EyeDropTracker : public XTrackable {
public:
    static EyeDropTracker& Shared();
    void BeginTracking(CColorPickerControl* owner);
    CColorPickerControl* GetOwner() const { return mOwner; }

    void TrackMouseMove(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    // The eyedropper cursor, 1132.
    Boolean TrackSetCursor(const EventRecord& event) override;
    // Its button going (a page rebuilt by an Undo, the window closed) ends the picking unheard.
    void TrackOwnerGoing(XTrackOwner* pane) override;

private:
    Point mLastPoint = {-32768, -32768};
    CColorPickerControl* mOwner = nullptr;
};
