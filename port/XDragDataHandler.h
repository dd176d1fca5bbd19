// The data object of a drag as a flavor handler. A drag carries one item, so the item reference
// is not used.
#pragma once
#include "port/DragManager.h"
#include "port/XDataHandler.h"

class XDragDataHandler : public XDataHandler {
public:
    XDragDataHandler(DragReference drag, ItemReference item);
};
