// One keyframe's mark on a keyframe row, 16 x 16 pixels placed at its keyframe's time. A press
// selects the keyframe; a drag retimes the node's selected keyframes in whole frames as one
// undoable move, posted at the first movement so that a plain click leaves no undo step.
#pragma once
#include "framework/LControl.h"
#include <memory>

class CKeyFrameTrackView;
class CTickCounter;

class CKeyFrameControl : public LControl {
public:
    // A null time scale throws 'nilP'.
    CKeyFrameControl(CKeyFrameTrackView* view, CTickCounter* counter, const SPaneInfo& pane, int32_t index);
    ~CKeyFrameControl() override;

    // Always read through the index: a mark shows whatever time its keyframe has now.
    float GetKeyFrameTime() const;
    bool IsKeyFrameSelected() const;
    void PlaceAtKeyFrame();
    int32_t GetKeyFrameIndex() const { return mKeyFrameIndex; }
    bool IsPressed() const { return mPressed; }

    void ClickSelf(const SMouseDownEvent& event) override;
    Boolean TrackMouseDown(const EventRecord& event) override;
    void TrackMouseUp(const EventRecord& event) override;
    void TrackMouseMove(const EventRecord& event) override;
    void TrackCaptureLost() override;

protected:
    void DrawSelf() override;

private:
    class DragMoveAction;
    void Release();

    bool mPressed = false;
    CTickCounter* mTickCounter;
    CKeyFrameTrackView* mTrackView;
    DragMoveAction* mMoveAction = nullptr;
    Point mLastPoint = {0, 0};
    bool mActionPosted = false;
    int32_t mKeyFrameIndex;
    std::shared_ptr<bool> mActionAlive;  // false once the posted move is gone
    bool mLastRescale = false;
    bool mLastBoth = false;
};
