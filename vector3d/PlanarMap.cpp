#include "vector3d/PlanarMap.h"

#include <cmath>

ZFX_POOLED_RECORD_DEFINITIONS(MapNode, 1 << 16)
ZFX_POOLED_RECORD_DEFINITIONS(MapCell, 1 << 16)
ZFX_POOLED_RECORD_DEFINITIONS(CellVertex, 1 << 17)

namespace {

// Positive (inside) when P lies on the right of the line through A with direction d.
bool Inside(float px, float py, float ax, float ay, float dx, float dy)
{
    return (px - ax) * dy - (py - ay) * dx > 0.0f;
}

void AppendVertex(CellVertexList& list, float x, float y, int32_t node)
{
    CellVertex* v = new CellVertex();
    v->x = x;
    v->y = y;
    v->node = node;
    list.Adopt(v);
}

void SplitLeaf(PlanarMap& map, int32_t leaf, const Vec2& p, const Vec2& q, int32_t segmentId)
{
    const int32_t outsideCell = map.cells.Append();
    const int32_t insideCell = map.cells.Append();
    const int32_t outsideLeaf = map.nodes.Append();
    const int32_t insideLeaf = map.nodes.Append();
    const int32_t oldCell = map.nodes[leaf].cell;
    if (oldCell < 0 || oldCell >= map.cells.count)
        return;
    if (!SplitCell(map, leaf, p, q, oldCell, outsideCell, insideCell))
        return;  // the new records stay in the lists, unreferenced
    map.cells[oldCell].vertices.Clear();
    MapNode& node = map.nodes[leaf];
    node.isSplit = 1;
    node.ax = p.x;
    node.ay = p.y;
    node.bx = q.x;
    node.by = q.y;
    node.segmentId = segmentId;
    node.outside = outsideLeaf;
    node.inside = insideLeaf;
    node.cell = -99;
    map.nodes[outsideLeaf].cell = outsideCell;
    map.nodes[insideLeaf].cell = insideCell;
}

}  // namespace

void LayFrame(PlanarMap& map)
{
    const float w = kFrameHalfWidth;
    const float h = kFrameHalfHeight;
    const Vec2 corner[4] = {{-w, h}, {w, h}, {w, -h}, {-w, -h}};
    for (const Vec2& c : corner)
        map.corners.push_back(c);
    const int32_t first = map.nodes.count;
    for (int k = 0; k < 4; ++k) {
        MapNode& node = map.nodes[map.nodes.Append()];
        node.isSplit = 1;
        node.ax = corner[k].x;
        node.ay = corner[k].y;
        node.bx = corner[(k + 1) % 4].x;
        node.by = corner[(k + 1) % 4].y;
        node.outside = -1;
        node.inside = first + k + 1;
        node.segmentId = map.nextSegmentId++;
    }
    const int32_t cell = map.cells.Append();
    map.nodes[map.nodes.Append()].cell = cell;
    for (int k = 0; k < 4; ++k)
        AppendVertex(map.cells[cell].vertices, corner[k].x, corner[k].y, first + k);
}

void ResetMap(PlanarMap& map)
{
    map.corners.clear();
    map.nodes.Clear();
    map.cells.Clear();
    LayFrame(map);
}

namespace {

// `pending` is the caller's, empty, so that a run of segments reuses one array.
void InsertSegmentWith(PlanarMap& map, const Vec2& p, const Vec2& q, int32_t start, int32_t segmentId,
                       std::vector<int32_t>& pending)
{
    // The outside subtree is searched before the inside one, as a recursive descent would; an
    // explicit stack keeps a deep, never rebalanced tree off the thread's stack.
    pending.push_back(start);
    while (!pending.empty()) {
        int32_t index = pending.back();
        pending.pop_back();
        while (index >= 0 && index < map.nodes.count) {
            MapNode& node = map.nodes[index];
            if (!node.isSplit) {
                SplitLeaf(map, index, p, q, segmentId);
                break;
            }
            const float dx = node.bx - node.ax;
            const float dy = node.by - node.ay;
            const bool sP = Inside(p.x, p.y, node.ax, node.ay, dx, dy);
            const bool sQ = Inside(q.x, q.y, node.ax, node.ay, dx, dy);
            bool side = sP;
            bool oneSide = sP == sQ;
            if (!oneSide) {
                // Snap the node's own end points onto the segment's (the sides are not recomputed).
                const Vec2 a{node.ax, node.ay};
                const Vec2 b{node.bx, node.by};
                if (SquaredLength(Subtract(a, p)) < 1e-8f) {
                    node.ax = p.x;
                    node.ay = p.y;
                } else if (SquaredLength(Subtract(a, q)) < 1e-8f) {
                    node.ax = q.x;
                    node.ay = q.y;
                } else if (SquaredLength(Subtract(b, p)) < 1e-7f) {
                    node.bx = p.x;
                    node.by = p.y;
                } else if (SquaredLength(Subtract(b, q)) < 1e-7f) {
                    node.bx = q.x;
                    node.by = q.y;
                }
                const Vec2 a2{node.ax, node.ay};
                const Vec2 b2{node.bx, node.by};
                if (SamePoint(p, a2) || SamePoint(p, b2))
                    side = sQ;
                if (SamePoint(q, a2) || SamePoint(q, b2) || side == sQ)
                    oneSide = true;
            }
            if (oneSide) {
                if (side) {
                    index = node.inside;
                    continue;
                }
                index = node.outside;
                continue;
            }
            // Both subtrees receive the whole segment: outside first, then inside.
            if (node.inside >= 0)
                pending.push_back(node.inside);
            index = node.outside;
        }
    }
}

}  // namespace

void InsertSegment(PlanarMap& map, const Vec2& p, const Vec2& q, int32_t start, int32_t segmentId)
{
    std::vector<int32_t> pending;
    InsertSegmentWith(map, p, q, start, segmentId, pending);
}

bool SplitCell(PlanarMap& map, int32_t leaf, const Vec2& p, const Vec2& q, int32_t cell, int32_t outsidePart,
               int32_t insidePart)
{
    CellVertexList& source = map.cells[cell].vertices;
    CellVertexList& outside = map.cells[outsidePart].vertices;
    CellVertexList& inside = map.cells[insidePart].vertices;
    const int32_t n = source.count;
    const float dx = q.x - p.x;
    const float dy = q.y - p.y;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        const CellVertex& vi = source[i];
        const CellVertex& vj = source[j];
        const bool si = Inside(vi.x, vi.y, p.x, p.y, dx, dy);
        const bool sj = Inside(vj.x, vj.y, p.x, p.y, dx, dy);
        AppendVertex(si ? inside : outside, vi.x, vi.y, vi.node);
        if (si == sj)
            continue;
        Vec2 x;
        bool crossed = vi.node >= 0 && vi.node < map.nodes.count;
        if (crossed) {
            // Against the stored node line, so that all points of one line agree exactly.
            const MapNode& edge = map.nodes[vi.node];
            crossed = IntersectLines(p, Vec2{dx, dy}, Vec2{edge.ax, edge.ay},
                                     Vec2{edge.bx - edge.ax, edge.by - edge.ay}, &x);
        }
        if (!crossed) {
            outside.Clear();
            inside.Clear();
            return false;
        }
        if (si) {
            AppendVertex(outside, x.x, x.y, vi.node);
            AppendVertex(inside, x.x, x.y, leaf);
        } else {
            AppendVertex(outside, x.x, x.y, leaf);
            AppendVertex(inside, x.x, x.y, vi.node);
        }
    }
    return true;
}

bool IntersectLines(const Vec2& p1, const Vec2& d1, const Vec2& p2, const Vec2& d2, Vec2* result)
{
    const float c = d1.y * d2.x - d2.y * d1.x;
    if (c * c < 1e-6f * SquaredLength(d1) * SquaredLength(d2))
        return false;
    if (c == 0.0f)
        return false;
    const float t = ((p1.x - p2.x) * d2.y - (p1.y - p2.y) * d2.x) / c;
    *result = Vec2{p1.x + d1.x * t, p1.y + d1.y * t};
    return true;
}

bool InsertStrokes(PlanarMap& map, const StrokeList& outlines, const StrokeList& intersections,
                   ProgressState& progress)
{
    const int32_t total = outlines.count + intersections.count;
    int32_t done = 0;
    const StrokeList* lists[2] = {&outlines, &intersections};
    std::vector<int32_t> pending;
    for (const StrokeList* list : lists) {
        for (int32_t k = 0; k < list->count; ++k) {
            const Stroke& stroke = (*list)[k];
            bool started = false;
            Vec2 previous{0, 0};
            for (int32_t i = 0; i < stroke.count; ++i) {
                const Vec2 point{stroke.points[i].x, stroke.points[i].y};
                if (!std::isfinite(point.x) || !std::isfinite(point.y))
                    continue;  // nothing sensible to cut along
                if (!started) {
                    previous = point;
                    started = true;
                    continue;
                }
                // Points within 0.001 of the previous one are skipped; the next is measured from
                // that earlier point.
                if (std::fabs(point.x - previous.x) <= 0.001f && std::fabs(point.y - previous.y) <= 0.001f)
                    continue;
                InsertSegmentWith(map, previous, point, 0, map.nextSegmentId++, pending);
                previous = point;
            }
            ++done;
            if (done % 128 == 0) {
                if (progress.Aborted())
                    return false;
                progress.Set(kSlotMapSegments, int32_t(int64_t(done) * 100 / total));
            }
        }
    }
    progress.Set(kSlotMapSegments, 100);
    return true;
}
