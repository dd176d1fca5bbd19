#include "vector3d/FillCells.h"

#include "vector3d/SharedBlocks.h"
#include "vector3d/StageGate.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace {

struct ProbeContext {
    float cx, cy;
    float bestDepth;
    ColourWord owner;
};

bool ProbeVisitor(void* contextPointer, Vec3& boxMin, Vec3& boxMax, const SpaceTree& leaf)
{
    ProbeContext& c = *static_cast<ProbeContext*>(contextPointer);
    const size_t n = leaf.polygons.size();
    for (size_t k = 0; k < n; ++k) {
        const LeafBox& box = leaf.boxes[k];
        if (!(c.cx >= box.boxMin.x && c.cx <= box.boxMax.x && c.cy >= box.boxMin.y && c.cy <= box.boxMax.y))
            continue;
        if (c.bestDepth < box.boxMin.z)
            continue;
        const ScreenPolygon* p = leaf.polygons[k];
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

// The owner of the surface nearest under the cell's centre; a cell of fewer than 3 corners keeps
// the one it has.
ColourWord CellOwner(const MapCell& cell, const SpaceTree* tree)
{
    const int32_t n = cell.vertices.count;
    if (n < 3)
        return cell.owner;
    float sx = 0.0f, sy = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        sx += cell.vertices[k].x;
        sy += cell.vertices[k].y;
    }
    ProbeContext context{sx / float(n), sy / float(n), 1e20f, kNoColourOwner};
    Vec3 boxMin{context.cx, context.cy, -1e20f};
    Vec3 boxMax{context.cx, context.cy, 1e20f};
    // The probe passes by every polygon whose box misses the centre in x or y.
    QueryBoxAcross(tree, &context, boxMin, boxMax, ProbeVisitor);
    return context.owner;
}

void ColourCell(MapCell& cell, const SpaceTree* tree)
{
    cell.owner = CellOwner(cell, tree);
}

// Cells coloured by one share at a time; fewer than two blocks run on the calling thread alone.
const int32_t kColourBlock = 512;

}  // namespace

bool ColourCells(PlanarMap& map, const SpaceTree* tree, ProgressState& progress, PassCrew* crew)
{
    const int32_t cellCount = map.cells.count;
    const auto alone = [&] {
        for (int32_t i = 0; i < cellCount; ++i) {
            if (i % 256 == 255) {
                if (progress.Aborted())
                    return false;
                progress.Set(kSlotColourCells, int32_t(int64_t(i) * 100 / cellCount));
            }
            ColourCell(map.cells[i], tree);
        }
        return true;
    };
    // The shares find the owners into one array, a block of it each, and they are stored in the
    // cells afterwards: the cells' records lie wherever the pool kept them, and stores from several
    // processors into records side by side passed cache lines between them. The probe allocates
    // nothing.
    const auto shared = [&] {
        std::vector<ColourWord> owners(static_cast<size_t>(cellCount));
        const bool done = RunBlocks(*crew, cellCount, kColourBlock, progress, kSlotColourCells,
                                    [&](int32_t, int32_t first, int32_t end, int32_t) {
                                        for (int32_t i = first; i < end; ++i)
                                            owners[size_t(i)] = CellOwner(map.cells[i], tree);
                                    });
        if (!done)
            return false;
        for (int32_t i = 0; i < cellCount; ++i)
            map.cells[i].owner = owners[size_t(i)];
        return true;
    };
    if (!RunGated(GateOf(kGatedColouring), crew, cellCount, 2 * kColourBlock, alone, shared))
        return false;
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

namespace {

// Per map node, the cells with an edge on it and the edge's vertex position, from the cells as
// they are before any merge. A cell not yet visited keeps its own vertices, so its positions hold.
struct CellBorders {
    struct Border {
        int32_t cell;
        int32_t position;
    };
    std::vector<int32_t> first;
    std::vector<Border> borders;

    explicit CellBorders(const PlanarMap& map)
    {
        const int32_t cellCount = map.cells.count;
        const int32_t nodeCount = map.nodes.count;
        first.assign(size_t(nodeCount) + 1, 0);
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
        borders.resize(size_t(first[size_t(nodeCount)]));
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
};

// Merges into cell i every neighbour of its colour not yet visited that it can join, again and
// again while one joins. Only cells of i's colour that share a node with it, or with a cell merged
// into it, are read for more than their colour, or written.
void MergeInto(PlanarMap& map, const CellBorders& b, std::vector<uint8_t>& visited, int32_t i,
               CellVertexList& joined)
{
    const int32_t nodeCount = map.nodes.count;
    MapCell& cell = map.cells[i];
    if (cell.vertices.count < 3 || visited[size_t(i)])
        return;
    visited[size_t(i)] = 1;
    if (cell.owner == kNoColourOwner)
        return;
    bool joinedInPass = true;
    while (joinedInPass) {
        joinedInPass = false;
        for (int32_t j = 0; j < cell.vertices.count; ++j) {
            const int32_t e = cell.vertices[j].node;
            if (e < 0 || e >= nodeCount)
                continue;
            for (int32_t k = b.first[size_t(e)]; k < b.first[size_t(e) + 1]; ++k) {
                const int32_t o = b.borders[size_t(k)].cell;
                // The colour first: another group's flags may be changing meanwhile.
                if (map.cells[o].owner != cell.owner || visited[size_t(o)])
                    continue;
                if (!JoinCells(map, i, o, e, j, b.borders[size_t(k)].position, joined))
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

int32_t Root(std::vector<int32_t>& parent, int32_t c)
{
    while (parent[size_t(c)] != c) {
        parent[size_t(c)] = parent[size_t(parent[size_t(c)])];
        c = parent[size_t(c)];
    }
    return c;
}

// The coloured cells in groups that never meet while merging: cells of one colour on one node go
// together. Each group's cells in ascending order, the largest groups first.
void GroupCells(const PlanarMap& map, const CellBorders& b, std::vector<int32_t>& cells,
                std::vector<int32_t>& groupFirst)
{
    const int32_t cellCount = map.cells.count;
    const int32_t nodeCount = int32_t(b.first.size()) - 1;
    std::vector<int32_t> parent(static_cast<size_t>(cellCount));
    for (int32_t c = 0; c < cellCount; ++c)
        parent[size_t(c)] = c;
    std::vector<int32_t> seen;
    for (int32_t e = 0; e < nodeCount; ++e) {
        // The first cell of each colour on this node; a node carries few colours.
        seen.clear();
        for (int32_t k = b.first[size_t(e)]; k < b.first[size_t(e) + 1]; ++k) {
            const int32_t c = b.borders[size_t(k)].cell;
            const ColourWord owner = map.cells[c].owner;
            if (owner == kNoColourOwner)
                continue;
            size_t s = 0;
            while (s < seen.size() && map.cells[seen[s]].owner != owner)
                ++s;
            if (s == seen.size()) {
                seen.push_back(c);
                continue;
            }
            const int32_t ra = Root(parent, seen[s]);
            const int32_t rb = Root(parent, c);
            if (ra != rb)
                parent[size_t(ra < rb ? rb : ra)] = ra < rb ? ra : rb;
        }
    }
    // Counted by root, then laid out root by root with their cells ascending.
    std::vector<int32_t> size(size_t(cellCount), 0);
    for (int32_t c = 0; c < cellCount; ++c)
        if (map.cells[c].owner != kNoColourOwner && map.cells[c].vertices.count >= 3)
            ++size[size_t(Root(parent, c))];
    std::vector<int32_t> roots;
    for (int32_t c = 0; c < cellCount; ++c)
        if (size[size_t(c)] > 0)
            roots.push_back(c);
    std::stable_sort(roots.begin(), roots.end(),
                     [&](int32_t a, int32_t r) { return size[size_t(a)] > size[size_t(r)]; });
    std::vector<int32_t> place(size_t(cellCount), 0);
    groupFirst.assign(1, 0);
    for (int32_t r : roots) {
        place[size_t(r)] = groupFirst.back();
        groupFirst.push_back(groupFirst.back() + size[size_t(r)]);
    }
    cells.resize(size_t(groupFirst.back()));
    for (int32_t c = 0; c < cellCount; ++c)
        if (map.cells[c].owner != kNoColourOwner && map.cells[c].vertices.count >= 3)
            cells[size_t(place[size_t(Root(parent, c))]++)] = c;
}

// Cells from which the merge may be shared out by colour groups.
const int32_t kSharedMergeCells = 1024;

}  // namespace

bool MergeCells(PlanarMap& map, ProgressState& progress, PassCrew* crew)
{
    const int32_t cellCount = map.cells.count;
    const CellBorders b(map);
    std::vector<uint8_t> visited(size_t(cellCount), 0);
    const auto alone = [&] {
        CellVertexList joined;
        for (int32_t i = 0; i < cellCount; ++i) {
            if (i % 16 == 15) {
                if (progress.Aborted())
                    return false;
                progress.Set(kSlotMergeCells, int32_t(int64_t(i) * 100 / cellCount));
            }
            MergeInto(map, b, visited, i, joined);
        }
        return true;
    };
    // Groups never meet, and within one the cells go in ascending order as they do alone: the
    // same joins in the same order.
    const auto shared = [&] {
        std::vector<int32_t> cells, groupFirst;
        GroupCells(map, b, cells, groupFirst);
        const int32_t groups = int32_t(groupFirst.size()) - 1;
        std::atomic<int32_t> next{0};
        std::atomic<uint8_t> stopped{0};
        crew->Run([&](int32_t share) {
            CellVertexList joined;
            for (;;) {
                const int32_t group = next.fetch_add(1);
                if (group >= groups || stopped.load())
                    return;
                for (int32_t k = groupFirst[size_t(group)]; k < groupFirst[size_t(group) + 1]; ++k) {
                    if (k % 16 == 15) {
                        if (progress.Aborted()) {
                            stopped.store(1);
                            return;
                        }
                        // Progress is reported by the passes' own thread only.
                        if (share == 0)
                            progress.Set(kSlotMergeCells, int32_t(int64_t(k) * 100 / (groupFirst.back() + 1)));
                    }
                    MergeInto(map, b, visited, cells[size_t(k)], joined);
                }
            }
        });
        return stopped.load() == 0;
    };
    if (!RunGated(GateOf(kGatedMerging), crew, cellCount, kSharedMergeCells, alone, shared))
        return false;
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
