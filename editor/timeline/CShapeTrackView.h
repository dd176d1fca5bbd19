// The keyframe rows of shape tracks: their colours, and a track drag from anywhere off the marks.
#pragma once
#include "editor/timeline/CKeyFrameTrackView.h"

class CShapeTrackView : public CKeyFrameTrackView {
public:
    CShapeTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document);
    int32_t GetCellKind() override { return 2; }
    bool CanDragTrack(Point portPoint) override;
};
