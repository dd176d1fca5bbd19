// The keyframe row of a 3D container track: its colours, cell kind 7, and a track drag from
// anywhere off the marks.
#pragma once
#include "editor/timeline/CKeyFrameTrackView.h"

class C3DContainerTrackView : public CKeyFrameTrackView {
public:
    C3DContainerTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document);
    ~C3DContainerTrackView() override;
    int32_t GetCellKind() override { return 7; }
    bool CanDragTrack(Point portPoint) override;
};
