/*
 * Holds the drag record and outline region for one drag, from construction until both are freed in
 * the destructor.
 */
#include "framework/LDragTask.h"
#include "port/LException.h"

LDragTask::LDragTask(const EventRecord& event)
{
    mEventRecord.CopyFrom(event);
    const OSErr error = NewDrag(&mDragRef);
    if (error != noErr)
        throw LException(error);
    mDragRegion = CreateRectRgn(0, 0, 0, 0);
    if (mDragRegion == nullptr) {
        // The destructor will not run after this throw, so the drag record is disposed of here.
        DisposeDrag(mDragRef);
        throw LException(memFullErr);
    }
}

LDragTask::~LDragTask()
{
    DisposeDrag(mDragRef);
    DeleteObject(mDragRegion);
}

OSErr LDragTask::DoDrag()
{
    // Flavors and region must be complete before tracking starts, since TrackDrag returns only
    // when the drag has ended.
    AddFlavors(mDragRef);
    MakeDragRegion(mDragRef, mDragRegion);
    return TrackDrag(mDragRef, &mEventRecord, mDragRegion);
}

void LDragTask::AddRectDragItem(ItemReference item, const Rect& itemRect)
{
    HRGN outline = CreateRectRgn(itemRect.left, itemRect.top, itemRect.right, itemRect.bottom);
    HRGN inside = CreateRectRgn(itemRect.left + 1, itemRect.top + 1, itemRect.right - 1, itemRect.bottom - 1);
    if (outline != nullptr && inside != nullptr) {
        // Taking the inset rectangle away leaves the border: for 10 to 50 across, columns 10 and
        // 49 remain at the sides.
        CombineRgn(outline, outline, inside, RGN_DIFF);
        CombineRgn(mDragRegion, mDragRegion, outline, RGN_OR);
    }
    if (outline != nullptr)
        DeleteObject(outline);
    if (inside != nullptr)
        DeleteObject(inside);
    SetDragItemBounds(mDragRef, item, &itemRect);
}
