/*
 * Passes a drag's data object to the base handler; a null drag passes none.
 */
#include "port/XDragDataHandler.h"

XDragDataHandler::XDragDataHandler(DragReference drag, ItemReference)
{
    if (drag != nullptr)
        SetDataObject(drag->dataObject);
}
