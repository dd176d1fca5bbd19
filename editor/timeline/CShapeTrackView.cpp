/*
 * Gives the base class a shape row's three bar colours, and lets a track drag start only where no
 * subpane is hit.
 */
#include "editor/timeline/CShapeTrackView.h"

CShapeTrackView::CShapeTrackView(CTickCounter* counter, const NodePath& path, RenderTree* document)
    : CKeyFrameTrackView(counter, path, document)
{
    const float bar[3] = {0.45f, 0.61f, 0.71f};
    const float light[3] = {0.71f, 0.81f, 0.87f};
    const float dark[3] = {0.13f, 0.32f, 0.42f};
    SetBarColors(bar, light, dark);
}

bool CShapeTrackView::CanDragTrack(Point portPoint)
{
    return FindSubPaneHitBy(portPoint.h, portPoint.v) == nullptr;
}
