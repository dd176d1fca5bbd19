// The time side of a row whose node has keyframes: a bar across the duration, shaded between the
// first and the last keyframe, and one mark per keyframe on it. Marks are rebuilt when keyframes
// come and go, and only re-placed when they move.
#pragma once
#include "editor/timeline/CBaseTrackView.h"
#include <vector>

class CKeyFrameControl;
class KeyFrameList;

class CKeyFrameTrackView : public CBaseTrackView {
public:
    CKeyFrameTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document);
    ~CKeyFrameTrackView() override;

    void ListenToMessage(MessageT message, void* parameter) override;
    // Off the marks the row is selected; on a mark of an unselected row it is selected first.
    uint8_t FindHitPart(Point portPoint) override;

    virtual void DrawBar(bool selected);
    virtual void BuildKeyFrameControls();
    virtual bool HasSelectedKeyFrames();
    virtual bool HasKeyFrameAtTime(float time);

    void DeleteKeyFrameControls();
    CKeyFrameControl* AddKeyFrameControl(int32_t index);

    int32_t GetParamID() const { return mParamID; }
    KeyFrameList* GetKeyFrameList() const { return mKeyFrameList; }
    const std::vector<CKeyFrameControl*>& GetKeyFrameControls() const { return mKeyFrameControls; }

protected:
    void ClickSelf(const SMouseDownEvent& event) override;
    void DrawSelf() override;
    void FinishCreateSelf() override;

    bool mHandlingDrag = false;
    std::vector<CKeyFrameControl*> mKeyFrameControls;
    int32_t mParamID = 0;
    KeyFrameList* mKeyFrameList = nullptr;
};
