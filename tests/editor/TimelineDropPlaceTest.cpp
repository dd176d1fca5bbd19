// Where a drop on a timeline row lands: the row's bands, the place each band aims at, and the
// indentation of the mark that shows it.
#include "editor/timeline/TimelineDropPlace.h"
#include <gtest/gtest.h>

namespace {

struct BandCase {
    Rect row;
    int16_t v, h;
    uint8_t placement;
};

TEST(TimelineDropPlace, ARowSplitsIntoAQuarterBeforeAHalfIntoAndTheRestAfter)
{
    const Rect twenty = {0, 0, 20, 300};
    // 21 pixels from 40: h/4 = 5 and h/2 = 10 truncate, so the last band takes the odd pixel.
    const Rect odd = {40, 10, 61, 300};
    const BandCase cases[] = {
        {twenty, 0, 0, kDropBefore},   {twenty, 4, 150, kDropBefore}, {twenty, 5, 0, kDropInto},
        {twenty, 14, 299, kDropInto},  {twenty, 15, 0, kDropAfter},   {twenty, 19, 0, kDropAfter},
        {odd, 40, 10, kDropBefore},    {odd, 44, 10, kDropBefore},    {odd, 45, 10, kDropInto},
        {odd, 54, 10, kDropInto},      {odd, 55, 10, kDropAfter},     {odd, 60, 10, kDropAfter},
        // The bands take their left edge but not their right one.
        {odd, 40, 9, kDropAfter},      {twenty, 0, 300, kDropAfter},  {twenty, 7, 300, kDropAfter},
    };
    for (const BandCase& c : cases)
        EXPECT_EQ(DropPlacementInRow(c.row, Point{c.v, c.h}), c.placement) << "v " << c.v << " h " << c.h;
}

struct PlaceCase {
    NodePath node;
    uint8_t placement;
    bool open;
    NodePath path;
    int32_t index;
    int32_t depth;
};

TEST(TimelineDropPlace, EachPlacementAimsAtItsPlaceAndMarkDepth)
{
    const PlaceCase cases[] = {
        // In front of the node: its parent, at the node's 0-based place.
        {{2, 3}, kDropBefore, false, {2}, 2, 1},
        {{1}, kDropBefore, true, {}, 0, 0},
        // Into the node, anywhere among its children; the mark stands at the node's own level.
        {{2, 3}, kDropInto, false, {2, 3}, -1, 1},
        {{4}, kDropInto, true, {4}, -1, 0},
        // After a closed node, or one without children: its parent, one place further.
        {{2, 3}, kDropAfter, false, {2}, 3, 1},
        {{3}, kDropAfter, false, {}, 3, 0},
        // After an open node with children: its first child place.
        {{3}, kDropAfter, true, {3}, 0, 1},
        {{2, 1}, kDropAfter, true, {2, 1}, 0, 2},
    };
    for (const PlaceCase& c : cases) {
        NodePath path = {9, 9, 9};
        int32_t index = 99;
        DropInsertPoint(c.node, c.placement, c.open, path, index);
        EXPECT_EQ(path, c.path) << int(c.placement) << " at depth " << c.node.size();
        EXPECT_EQ(index, c.index) << int(c.placement) << " at depth " << c.node.size();
        EXPECT_EQ(DropMarkDepth(path, c.placement), c.depth) << int(c.placement) << " at depth " << c.node.size();
    }
}

}  // namespace
