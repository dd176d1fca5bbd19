// Where a drop on the timeline lands, worked out from the row under the mouse: the band of the row
// the point is in, the node and place that receive the data, and how far the drop mark is
// indented. The window feeds these from its tables; nothing here touches a view.
#pragma once
#include "editor/document/NodePath.h"
#include "port/MacTypes.h"
#include <cstdint>

// Placement of a drop against the node of a row.
enum : uint8_t {
    kDropNowhere = 0,
    kDropBefore = 1,
    kDropInto = 2,
    kDropAfter = 3,
};

// The band of the row's rectangle (local coordinates) that holds the point: its top quarter puts
// the drop in front of the node, the half below into it, the rest after it. A band takes its top
// and left edges but not its bottom and right ones, so a point outside the rectangle is after.
uint8_t DropPlacementInRow(const Rect& row, Point local);

// The insertion point (parent node and 0-based place, -1 anywhere) a drop with that placement
// against the node at nodePath aims at. After an expanded node with children the drop opens the
// node: it goes to the node's first child place.
void DropInsertPoint(const NodePath& nodePath, uint8_t placement, bool openWithChildren, NodePath& insertPath,
                     int32_t& insertIndex);

// The insertion point in front of the node (the start of the rows) or after it (the end).
void DropInsertPointBeside(const NodePath& nodePath, bool after, NodePath& insertPath, int32_t& insertIndex);

// Indentation level of the mark in the name table: the depth of the receiving place, one less
// for a drop into a node, whose mark stands at the node's own level.
int32_t DropMarkDepth(const NodePath& insertPath, uint8_t placement);
