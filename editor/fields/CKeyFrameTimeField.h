// The frame of the first selected keyframe of the selected track, or "None"; typing a frame moves
// the selected keyframes there through an undoable action.
#pragma once
#include "editor/fields/CTimeCodeControl.h"

class CKeyFrameTimeField : public CTimeCodeControl {
public:
    enum : uint32_t { class_ID = 'KFtf' };

    explicit CKeyFrameTimeField(LStream* stream) : CTimeCodeControl(stream) {}

    void ClickSelf(const SMouseDownEvent& event) override;
    void CommitText() override;
    void ShowModelValue() override;
    void ListenToMessage(MessageT message, void* parameter) override;

    bool HasSelectedKeyFrame();
    // The selected keyframe's frame, in the base of the current view (the program view adds the
    // start time code).
    int32_t GetSelectedKeyFrameFrame();
    void GetKeyFrameTimeText(Str255 out);

    TimeCodeValue keyFrameTime;

private:
    // The first selected keyframe's time from 0 to 1; false when none is selected.
    bool SelectedKeyFrameTime(float& time);
    int32_t FrameOfTime(float time) const;
};
