// The screen partition of the fills: a binary space partition of the frame whose split nodes carry
// the inserted line segments and whose leaves hold convex cells.
#pragma once
#include "vector3d/ColourWord.h"
#include "vector3d/ProgressState.h"
#include "vector3d/PtrList.h"
#include "vector3d/RecordPool.h"
#include "vector3d/Stroke.h"
#include "vector3d/VectorMath.h"

#include <cstdint>
#include <vector>

struct MapNode {
    ZFX_POOLED_RECORD(MapNode)
    uint8_t isSplit = 0;
    // The segment from A to B that splits this node.
    float ax = 0, ay = 0, bx = 0, by = 0;
    // Node on the negative side, -1 for none.
    int32_t outside = -1;
    // Node on the positive side (the right of A->B, y up).
    int32_t inside = -1;
    int32_t segmentId = -1;
    // The cell of a leaf, -99 for none.
    int32_t cell = -99;
};

struct CellVertex {
    ZFX_POOLED_RECORD(CellVertex)
    float x = 0, y = 0;
    // The node whose segment carries the cell's edge from this vertex to the next; -1 when new.
    int32_t node = -1;
};

class CellVertexList : public PtrList<CellVertex> {
public:
    CellVertexList() : PtrList<CellVertex>(64.0f) {}
};

// Vertices run clockwise: the inside on the right, y up.
struct MapCell {
    ZFX_POOLED_RECORD(MapCell)
    CellVertexList vertices;
    ColourWord owner = kNoColourOwner;
};

class PlanarMap {
public:
    PlanarMap() : nodes(3.0f), cells(3.0f) {}

    PlanarMap(const PlanarMap&) = delete;
    PlanarMap& operator=(const PlanarMap&) = delete;

    PtrList<MapNode> nodes;
    std::vector<Vec2> corners;
    PtrList<MapCell> cells;
    int32_t nextSegmentId = 1;
};

// The frame: nothing outside (-4000, -2500)..(4000, 2500) is ever covered by a cell.
const float kFrameHalfWidth = 4000.0f;
const float kFrameHalfHeight = 2500.0f;

// Adds the frame to an empty map: four split nodes along its edges, clockwise, and one leaf cell.
void LayFrame(PlanarMap& map);
// Deletes the corners, every node and every cell, then lays the frame; segment ids keep counting.
void ResetMap(PlanarMap& map);
// Pushes the segment P->Q into the subtree at node (-1: nothing); each leaf reached is cut along
// the segment's whole line.
void InsertSegment(PlanarMap& map, const Vec2& p, const Vec2& q, int32_t node, int32_t segmentId);
// Cuts a leaf's cell along the line through P and Q into its outside and inside parts.
bool SplitCell(PlanarMap& map, int32_t leaf, const Vec2& p, const Vec2& q, int32_t cell, int32_t outsidePart,
               int32_t insidePart);
// The crossing of p1 + t*d1 and p2 + s*d2, or false when they are parallel within about 0.001 rad.
bool IntersectLines(const Vec2& p1, const Vec2& d1, const Vec2& p2, const Vec2& d2, Vec2* result);
// Inserts the outline strokes and then the intersection strokes; progress slot 7. False when
// aborted, the map then partly cut.
bool InsertStrokes(PlanarMap& map, const StrokeList& outlines, const StrokeList& intersections,
                   ProgressState& progress);
