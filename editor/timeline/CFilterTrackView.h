// The keyframe rows of filter tracks: their colours, and a track drag from anywhere off the marks.
#pragma once
#include "editor/timeline/CKeyFrameTrackView.h"

class CFilterTrackView : public CKeyFrameTrackView {
public:
    CFilterTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document);
    int32_t GetCellKind() override { return 6; }
    bool CanDragTrack(Point portPoint) override;
};
