// The row of one animated parameter: a thinner bar in its own colours, with marks only for the
// keyframes that hold the row's parameter.
#pragma once
#include "editor/timeline/CKeyFrameTrackView.h"

class CParamTrackView : public CKeyFrameTrackView {
public:
    CParamTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document);
    int32_t GetCellKind() override { return 4; }
    void BuildKeyFrameControls() override;
    // True when any keyframe is selected and any keyframe holds the parameter, not necessarily
    // the same one.
    bool HasSelectedKeyFrames() override;
    bool HasKeyFrameAtTime(float time) override;
};
