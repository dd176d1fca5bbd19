/*
 * Sends a mouse-up to the last clicked pane, or nowhere without one.
 */
#include "framework/LEventDispatcher.h"
#include "framework/LPane.h"

void LEventDispatcher::EventMouseUp(const EventRecord& event)
{
    if (LPane* pane = LPane::GetLastPaneClicked())
        pane->MouseUp(event);
}
