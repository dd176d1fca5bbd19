/*
 * Turns a mouse position over a row into a place in the node tree. DropPlacementInRow picks the
 * band, DropInsertPoint turns that band and the row's node path into a parent path and index, and
 * DropMarkDepth derives the mark's indentation from the result. All four functions are pure and
 * keep no state.
 */
#include "editor/timeline/TimelineDropPlace.h"
#include "port/QuickDraw.h"

uint8_t DropPlacementInRow(const Rect& row, Point local)
{
    // Truncating halves and quarters: a 20-pixel row gives bands of 5, 10 and 5.
    const int32_t height = int32_t(row.bottom) - int32_t(row.top);
    const int16_t quarterEnd = int16_t(row.top + height / 4);
    const int16_t middleEnd = int16_t(quarterEnd + height / 2);
    const Rect top = {row.top, row.left, quarterEnd, row.right};
    const Rect middle = {quarterEnd, row.left, middleEnd, row.right};
    if (PtInRectangle(local, &top))
        return kDropBefore;
    if (PtInRectangle(local, &middle))
        return kDropInto;
    return kDropAfter;
}

void DropInsertPointBeside(const NodePath& nodePath, bool after, NodePath& insertPath, int32_t& insertIndex)
{
    insertPath = nodePath;
    if (insertPath.empty()) {
        // An empty path has no last index to read or remove, so this case must return before
        // back() and pop_back().
        insertIndex = after ? -1 : 0;
        return;
    }
    // The node's own 1-based index is its 0-based place plus one: in front of it is that index
    // less one, after it the index itself.
    insertIndex = after ? insertPath.back() : insertPath.back() - 1;
    // What remains is the parent: for path {2, 3}, in front gives {2} with index 2, after gives
    // {2} with index 3.
    insertPath.pop_back();
}

void DropInsertPoint(const NodePath& nodePath, uint8_t placement, bool openWithChildren, NodePath& insertPath,
                     int32_t& insertIndex)
{
    switch (placement) {
    case kDropBefore:
        DropInsertPointBeside(nodePath, false, insertPath, insertIndex);
        return;
    case kDropInto:
        insertPath = nodePath;
        insertIndex = -1;
        return;
    case kDropAfter:
        if (openWithChildren) {
            insertPath = nodePath;
            insertIndex = 0;
        } else {
            DropInsertPointBeside(nodePath, true, insertPath, insertIndex);
        }
        return;
    default:
        insertPath.clear();
        insertIndex = -1;
        return;
    }
}

int32_t DropMarkDepth(const NodePath& insertPath, uint8_t placement)
{
    const int32_t depth = int32_t(insertPath.size());
    // For a node at {2, 3}, a drop into it keeps both entries and gives 2 - 1 = 1, the same level
    // as a drop in front, whose path is {2}.
    return placement == kDropInto ? depth - 1 : depth;
}
