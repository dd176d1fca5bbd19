// One drag from a press: a subclass adds the flavors and the outline, DoDrag runs the drag until
// the drop or cancel, and the drop action then tells whether the data was copied or moved.
#pragma once
#include "port/DragManager.h"
#include "port/EventRecord.h"
#include <windows.h>

class LDragTask {
public:
    // The press that starts the drag; a drag record that cannot be made raises its error.
    explicit LDragTask(const EventRecord& event);
    virtual ~LDragTask();
    LDragTask(const LDragTask&) = delete;
    LDragTask& operator=(const LDragTask&) = delete;

    // AddFlavors, MakeDragRegion, then the drag itself: 0 dropped, -128 cancelled.
    virtual OSErr DoDrag();
    virtual void AddFlavors(DragReference drag) {}
    virtual void MakeDragRegion(DragReference drag, HRGN region) {}
    // Adds a one-pixel outline of the rectangle (global coordinates) to the drag region.
    virtual void AddRectDragItem(ItemReference item, const Rect& itemRect);

    DragReference GetDragReference() const { return mDragRef; }
    HRGN GetDragRegion() const { return mDragRegion; }
    DragActions GetDropAction() const { return GetDragDropAction(mDragRef); }

protected:
    EventRecord mEventRecord;
    DragReference mDragRef = nullptr;
    HRGN mDragRegion = nullptr;
};
