// Dropping tracks and keyframes on the timeline window.
#include "editor/timeline/CTimelineWindow.h"

Boolean CTimelineWindow::ItemIsAcceptable(DragReference, ItemReference)
{
    return false;
}

void CTimelineWindow::EnterDropArea(DragReference, Boolean) {}
void CTimelineWindow::LeaveDropArea(DragReference) {}
void CTimelineWindow::InsideDropArea(DragReference) {}
void CTimelineWindow::DoDragReceive(DragReference) {}
void CTimelineWindow::ComputeDropTarget(Point) {}

const NodePath* CTimelineWindow::GetRowNodePath(const STableCell&)
{
    return nullptr;
}
