/*
 * Gives filter keyframe rows their bar colours and lets a track drag start only where no subpane
 * lies under the pointer.
 */
#include "editor/timeline/CFilterTrackView.h"

CFilterTrackView::CFilterTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document)
    : CKeyFrameTrackView(counter, path, document)
{
    const float bar[3] = {0.47f, 0.75f, 0.78f};
    const float light[3] = {0.64f, 0.73f, 0.78f};
    const float dark[3] = {0.25f, 0.30f, 0.37f};
    SetBarColors(bar, light, dark);
}

bool CFilterTrackView::CanDragTrack(Point portPoint)
{
    return FindSubPaneHitBy(portPoint.h, portPoint.v) == nullptr;
}
