/*
 * Answers drop area questions through a pane, converting the global mouse point to port
 * coordinates before testing the pane's frame.
 */
#include "framework/LDragAndDrop.h"
#include "framework/LPane.h"

LDragAndDrop::LDragAndDrop(HWND window, LPane* pane) : LDropArea(window), mPane(pane) {}

Boolean LDragAndDrop::PointInDropArea(Point globalPoint)
{
    Point port = globalPoint;
    mPane->GlobalToPortPoint(port);
    return mPane->PointIsInFrame(port.h, port.v);
}

void LDragAndDrop::FocusDropArea()
{
    mPane->FocusDraw();
}
