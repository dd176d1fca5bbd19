// The drag of the timeline's selected tracks or keyframes: their copy travels as clipboard data,
// an outline of the selected rows follows the mouse, and when the drag ends one move action is
// posted, which also removes the tracks when the drop was a move.
#pragma once
#include "framework/LDragTask.h"

class LTableView;
class RenderTree;

class CTrackDragTask : public LDragTask {
public:
    // Null pointers throw 'nilP'.
    CTrackDragTask(const EventRecord& event, RenderTree* document, LTableView* table);
    ~CTrackDragTask() override;

    OSErr DoDrag() override;
    // The copy's own flavor and, for tracks, a file promise; nothing when the copy made no data.
    void AddFlavors(DragReference drag) override;
    // One hollow outline around the selected rows, each as wide as the window less 16 pixels.
    void MakeDragRegion(DragReference drag, HRGN region) override;
    // Every flavor is in the data object from the start, so there is nothing to send later.
    virtual OSErr SendData(FlavorType type, ItemReference item, DragReference drag) { return noErr; }

    // The timeline's drag of its selection, run once the mouse moved after a press on a row.
    static void Run(const EventRecord& press, RenderTree* document, LTableView* table);

protected:
    // The one place flavors are added.
    virtual OSErr AddItemFlavor(DragReference drag, FlavorType type, const void* data, int32_t size,
                                FlavorFlags flags);

private:
    RenderTree* mRenderTree;
    LTableView* mTable;
};
