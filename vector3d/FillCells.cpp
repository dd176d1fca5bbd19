#include "vector3d/FillCells.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

struct ProbeContext {
    float cx, cy;
    float bestDepth;
    ColourWord owner;
};

bool ProbeVisitor(void* contextPointer, Vec3& boxMin, Vec3& boxMax, const LeafPolygons& leaf)
{
    ProbeContext& c = *static_cast<ProbeContext*>(contextPointer);
    for (const ScreenPolygon* p : leaf) {
        if (!(c.cx >= p->boxMin.x && c.cx <= p->boxMax.x && c.cy >= p->boxMin.y && c.cy <= p->boxMax.y))
            continue;
        if (c.bestDepth < p->boxMin.z)
            continue;
        if (!PointInPolygon(*p, c.cx, c.cy))
            continue;
        float depth;
        if (std::fabs(p->normal.z) <= 0.0001f)
            depth = (p->p0.z + p->p1.z + p->p2.z) * 0.33333334f;  // seen edge-on
        else
            depth = p->p0.z - ((c.cy - p->p0.y) * p->normal.y + (c.cx - p->p0.x) * p->normal.x) / p->normal.z;
        // Of equal depths the polygon found first keeps the cell.
        if (depth < c.bestDepth) {
            c.bestDepth = depth;
            c.owner = p->colour;
            boxMax.z = depth;
        }
    }
    return true;
}

int32_t SegmentOf(const PlanarMap& map, int32_t node)
{
    if (node < 0 || node >= map.nodes.count)
        return -1;
    return map.nodes[node].segmentId;
}

void CopyVertex(CellVertexList& to, const CellVertex& v)
{
    CellVertex* copy = new CellVertex(v);
    to.Adopt(copy);
}

}  // namespace

bool ColourCells(PlanarMap& map, const SpaceTree* tree, ProgressState& progress)
{
    const int32_t cellCount = map.cells.count;
    for (int32_t i = 0; i < cellCount; ++i) {
        if (i % 256 == 255) {
            if (progress.Aborted())
                return false;
            progress.Set(kSlotColourCells, int32_t(int64_t(i) * 100 / cellCount));
        }
        MapCell& cell = map.cells[i];
        const int32_t n = cell.vertices.count;
        if (n < 3)
            continue;
        float sx = 0.0f, sy = 0.0f;
        for (int32_t k = 0; k < n; ++k) {
            sx += cell.vertices[k].x;
            sy += cell.vertices[k].y;
        }
        ProbeContext context{sx / float(n), sy / float(n), 1e20f, kNoColourOwner};
        Vec3 boxMin{context.cx, context.cy, -1e20f};
        Vec3 boxMax{context.cx, context.cy, 1e20f};
        QueryBox(tree, &context, boxMin, boxMax, ProbeVisitor);
        cell.owner = context.owner;
    }
    progress.Set(kSlotColourCells, 100);
    return true;
}

bool JoinCells(const PlanarMap& map, int32_t a, int32_t b, int32_t e, int32_t pa, int32_t pb,
               CellVertexList& joined)
{
    const CellVertexList& va = map.cells[a].vertices;
    const CellVertexList& vb = map.cells[b].vertices;
    if (va.count == 0 || vb.count == 0 || e < 0 || e >= map.nodes.count || pa < 0 || pa >= va.count || pb < 0 ||
        pb >= vb.count)
        return false;
    const MapNode& node = map.nodes[e];
    const float dx = node.bx - node.ax;
    const float dy = node.by - node.ay;
    const CellVertex& a0v = va[pa];
    const CellVertex& a1v = va[(pa + 1) % va.count];
    const CellVertex& b0v = vb[pb];
    const CellVertex& b1v = vb[(pb + 1) % vb.count];
    float a0 = a0v.x * dx + a0v.y * dy;
    float a1 = a1v.x * dx + a1v.y * dy;
    float b0 = b0v.x * dx + b0v.y * dy;
    float b1 = b1v.x * dx + b1v.y * dy;
    if ((a0 < a1 && b0 < b1) || (a1 < a0 && b1 < b0))
        return false;  // the edges run the same way
    if (a1 < a0) std::swap(a0, a1);
    if (b1 < b0) std::swap(b0, b1);
    if (b1 <= a0 || a1 <= b0)
        return false;
    joined.Clear();
    joined.Reserve(va.count + vb.count);
    for (int32_t k = 1; k <= va.count; ++k)
        CopyVertex(joined, va[(pa + k) % va.count]);
    for (int32_t k = 1; k <= vb.count; ++k)
        CopyVertex(joined, vb[(pb + k) % vb.count]);
    return true;
}

void CleanLoop(const PlanarMap& map, CellVertexList& loop)
{
    bool removed = true;
    while (removed && loop.count >= 3) {
        removed = false;
        for (int32_t i = loop.count - 1; i >= 0 && loop.count >= 3; --i) {
            if (i >= loop.count)
                i = loop.count - 1;
            const int32_t j = (i + 1) % loop.count;
            const int32_t si = SegmentOf(map, loop[i].node);
            const int32_t sj = SegmentOf(map, loop[j].node);
            if (si >= 0 && si == sj) {
                // The edges from i and from j lie on one inserted segment: j is a straight-line point.
                loop.RemoveAt(j);
                removed = true;
            } else if (std::fabs(loop[j].x - loop[i].x) < 0.0001f && std::fabs(loop[j].y - loop[i].y) < 0.0001f) {
                loop.RemoveAt(i);
                removed = true;
            }
        }
    }
    if (loop.count < 3)
        loop.Clear();
}

bool MergeCells(PlanarMap& map, ProgressState& progress)
{
    const int32_t cellCount = map.cells.count;
    const int32_t nodeCount = map.nodes.count;
    // The borders: per map node, the cells with an edge on it and the edge's vertex position.
    std::vector<int32_t> first(size_t(nodeCount) + 1, 0);
    for (int32_t c = 0; c < cellCount; ++c) {
        const CellVertexList& v = map.cells[c].vertices;
        if (v.count < 3)
            continue;
        for (int32_t j = 0; j < v.count; ++j)
            if (v[j].node >= 0 && v[j].node < nodeCount)
                ++first[size_t(v[j].node) + 1];
    }
    for (int32_t e = 0; e < nodeCount; ++e)
        first[size_t(e) + 1] += first[size_t(e)];
    struct Border {
        int32_t cell;
        int32_t position;
    };
    std::vector<Border> borders(size_t(first[size_t(nodeCount)]));
    {
        std::vector<int32_t> fill(first.begin(), first.end() - 1);
        for (int32_t c = 0; c < cellCount; ++c) {
            const CellVertexList& v = map.cells[c].vertices;
            if (v.count < 3)
                continue;
            for (int32_t j = 0; j < v.count; ++j)
                if (v[j].node >= 0 && v[j].node < nodeCount)
                    borders[size_t(fill[size_t(v[j].node)]++)] = Border{c, j};
        }
    }
    std::vector<uint8_t> visited(size_t(cellCount), 0);

    CellVertexList joined;
    for (int32_t i = 0; i < cellCount; ++i) {
        if (i % 16 == 15) {
            if (progress.Aborted())
                return false;
            progress.Set(kSlotMergeCells, int32_t(int64_t(i) * 100 / cellCount));
        }
        MapCell& cell = map.cells[i];
        if (cell.vertices.count < 3 || visited[size_t(i)])
            continue;
        visited[size_t(i)] = 1;
        if (cell.owner == kNoColourOwner)
            continue;
        bool joinedInPass = true;
        while (joinedInPass) {
            joinedInPass = false;
            for (int32_t j = 0; j < cell.vertices.count; ++j) {
                const int32_t e = cell.vertices[j].node;
                if (e < 0 || e >= nodeCount)
                    continue;
                for (int32_t k = first[size_t(e)]; k < first[size_t(e) + 1]; ++k) {
                    const int32_t o = borders[size_t(k)].cell;
                    if (visited[size_t(o)] || map.cells[o].owner != cell.owner)
                        continue;
                    if (!JoinCells(map, i, o, e, j, borders[size_t(k)].position, joined))
                        continue;
                    CleanLoop(map, joined);
                    cell.vertices.Swap(joined);
                    joined.Clear();
                    map.cells[o].vertices.Clear();
                    visited[size_t(o)] = 1;
                    joinedInPass = true;
                    break;
                }
            }
        }
    }
    progress.Set(kSlotMergeCells, 100);
    return true;
}

void DropUncoloured(PlanarMap& map)
{
    for (int32_t i = 0; i < map.cells.count; ++i)
        if (map.cells[i].owner == kNoColourOwner)
            map.cells[i].vertices.Clear();
}

void DrawCells(const PlanarMap& map, bool outsideFirst, VectorDevice& device)
{
    if (map.nodes.count == 0)
        return;
    std::vector<int32_t> pending;
    pending.push_back(0);
    while (!pending.empty()) {
        const int32_t index = pending.back();
        pending.pop_back();
        if (index < 0 || index >= map.nodes.count)
            continue;
        const MapNode& node = map.nodes[index];
        if (node.isSplit) {
            // The later of the two is pushed first.
            pending.push_back(outsideFirst ? node.inside : node.outside);
            pending.push_back(outsideFirst ? node.outside : node.inside);
            continue;
        }
        if (node.cell < 0 || node.cell >= map.cells.count)
            continue;
        const MapCell& cell = map.cells[node.cell];
        // A cell that no surface owns shows nothing; its colour word is not a colour.
        if (cell.owner == kNoColourOwner)
            continue;
        device.FillPolygon(cell, ColourWordToRgb(cell.owner));
    }
}
