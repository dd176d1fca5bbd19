/*
 * Replaces the base row's bar colours once its constructor has run, and lets a track drag start
 * only where no subpane lies under the point.
 */
#include "editor/timeline/C3DContainerTrackView.h"

C3DContainerTrackView::C3DContainerTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document)
    : CKeyFrameTrackView(counter, path, document)
{
    const float bar[3] = {0.71f, 0.67f, 0.65f};
    const float light[3] = {0.87f, 0.84f, 0.81f};
    const float dark[3] = {0.45f, 0.42f, 0.38f};
    SetBarColors(bar, light, dark);
}

C3DContainerTrackView::~C3DContainerTrackView() = default;

bool C3DContainerTrackView::CanDragTrack(Point portPoint)
{
    return FindSubPaneHitBy(portPoint.h, portPoint.v) == nullptr;
}
