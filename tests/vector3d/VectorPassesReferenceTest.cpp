// Today's intersection search and hidden-line removal kept whole as a slow reference: the engine's
// passes must give the same segments and strokes, bit for bit, with helpers and without, on random
// scenes of overlapping spheres.
#include "VectorTestSupport.h"
#include "vector3d/EnginePasses.h"
#include "vector3d/FillCells.h"
#include "vector3d/HiddenLines.h"
#include "vector3d/IntersectionLines.h"
#include "vector3d/PassCrew.h"
#include "vector3d/StageGate.h"
#include "vector3d/StrokeExtraction.h"
#include "vector3d/PlanarMap.h"
#include "vector3d/VectorEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace reference_vector {

// Checks the engine's fast passes against plain versions that do the same work one item at a time.
// SlowQueryBox walks the engine's tree and hands each leaf it reaches to a visitor, which collects
// crossing triangles, cuts line pieces behind polygons or finds the nearest polygon under a point.
// The tests build scenes from fixed seeds or crowd one leaf by hand, run the engine, then run the
// reference on the same polygons and tree and compare exact bits and order. The tree must
// therefore be built before a reference function is called.
float Axis(const Vec3& v, int32_t axis) { return axis == 1 ? v.x : (axis == 2 ? v.y : v.z); }

void SlowIntersectPolygons(const ScreenPolygon& a, const ScreenPolygon& b, IntersectionSegmentList& segments,
                           int32_t indexA, int32_t indexB, bool sharesOneCorner);

// Returns false just when a visitor asks to stop. The order of the walk is part of the result:
// segments are listed as leaves are met, and the tests compare the lists entry by entry.
bool SlowQueryBox(const SpaceTree* node, void* context, Vec3& boxMin, Vec3& boxMax, LeafVisitor visitor)
{
    // Depth first, the high child before the low one, as a recursive walk would go.
    std::vector<const SpaceTree*> stack;
    stack.push_back(node);
    while (!stack.empty()) {
        const SpaceTree* n = stack.back();
        stack.pop_back();
        // Just the root can be null here, since children are pushed after both have been checked.
        if (n == nullptr)
            continue;
        if (!n->isSplit) {
            if (!visitor(context, boxMin, boxMax, n->polygons))
                return false;
            continue;
        }
        if (n->high == nullptr || n->low == nullptr)
            continue;
        // Visitors lower only the box's z, which no split uses, so both children are decided at
        // once; the high child is searched first.
        const bool visitLow = Axis(boxMax, n->axis) > n->lowMin;
        if (visitLow)
            stack.push_back(n->low);
        if (Axis(boxMin, n->axis) < n->highMax)
            stack.push_back(n->high);
    }
    return true;
}


namespace {

struct PairContext {
    const PolygonList* list;
    int32_t index;
    IntersectionSegmentList* segments;
};

bool Near(const Vec3& a, const Vec3& b)
{
    return std::fabs(a.x - b.x) < 0.0001f && std::fabs(a.y - b.y) < 0.0001f && std::fabs(a.z - b.z) < 0.0001f;
}

// Runs for one polygon at a time and takes partners with a smaller index, so each pair is tried
// from one side and a polygon is never paired with itself. Leaf pointers point into the list's
// array, which is why a subtraction gives the index.
bool SlowPairVisitor(void* contextPointer, Vec3&, Vec3&, const LeafPolygons& leaf)
{
    PairContext& context = *static_cast<PairContext*>(contextPointer);
    const ScreenPolygon* base = context.list->polygons;
    const ScreenPolygon& a = base[context.index];
    for (const ScreenPolygon* b : leaf) {
        const int32_t j = int32_t(b - base);
        if (j >= context.index)
            continue;
        if (!(a.boxMin.x <= b->boxMax.x && a.boxMax.x >= b->boxMin.x && a.boxMin.y <= b->boxMax.y &&
              a.boxMax.y >= b->boxMin.y && a.boxMin.z <= b->boxMax.z && a.boxMax.z >= b->boxMin.z))
            continue;
        const Vec3* ca[3] = {&a.p0, &a.p1, &a.p2};
        const Vec3* cb[3] = {&b->p0, &b->p1, &b->p2};
        int shared = 0;
        // Compares all nine corner pairs. Two matches or more mean neighbours on a mesh, which
        // meet along their edge and need no segment; exactly one match is passed on, so that a
        // mere touch at that corner can be dropped later.
        for (const Vec3* p : ca)
            for (const Vec3* q : cb)
                if (Near(*p, *q))
                    ++shared;
        if (shared >= 2)
            continue;  // a shared edge
        SlowIntersectPolygons(a, *b, *context.segments, context.index, j, shared == 1);
    }
    return true;
}

// Counts axes from 0, while Axis above takes 1 for x and 2 for y as the tree's nodes do. The two
// numberings must not be mixed.
float AxisValue(const Vec3& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

}  // namespace

// Finds where each triangle's edges pass through the other's plane. Both pairs of points lie on
// the line where the two planes meet, so the segment is the overlap of two spans on that line.
void SlowIntersectPolygons(const ScreenPolygon& a, const ScreenPolygon& b, IntersectionSegmentList& segments,
                       int32_t indexA, int32_t indexB, bool sharesOneCorner)
{
    const Vec3 ca[3] = {a.p0, a.p1, a.p2};
    const Vec3 cb[3] = {b.p0, b.p1, b.p2};
    bool sideB[3], sideA[3];
    // A corner exactly on the plane counts as not above it. A triangle resting on the plane from
    // below therefore ends here, while one touching it from above goes on.
    for (int k = 0; k < 3; ++k)
        sideB[k] = Dot(Subtract(cb[k], a.p0), a.normal) > 0.0f;
    if (sideB[0] == sideB[1] && sideB[1] == sideB[2])
        return;
    for (int k = 0; k < 3; ++k)
        sideA[k] = Dot(Subtract(ca[k], b.p0), b.normal) > 0.0f;
    if (sideA[0] == sideA[1] && sideA[1] == sideA[2])
        return;

    Vec3 pa[2], pb[2];
    int foundA = 0, foundB = 0;
    // Visits the edges 0-1, 1-2 and 2-0. With three corners not all on one side, exactly two edges
    // change side, so each triangle gives two points.
    for (int k = 1; k <= 3; ++k) {
        const int from = k - 1;
        const int to = k % 3;
        if (sideB[from] != sideB[to] && foundB < 2) {
            if (!IntersectSegmentPlane(a.p0, a.normal, cb[from], Subtract(cb[to], cb[from]), true, &pb[foundB]))
                return;
            ++foundB;
        }
        if (sideA[from] != sideA[to] && foundA < 2) {
            if (!IntersectSegmentPlane(b.p0, b.normal, ca[from], Subtract(ca[to], ca[from]), true, &pa[foundA]))
                return;
            ++foundA;
        }
    }
    if (foundA < 2 || foundB < 2)
        return;

    // The axis of the largest extent over the four points; x before y before z on a tie.
    float extent[3];
    for (int axis = 0; axis < 3; ++axis) {
        float lo = AxisValue(pa[0], axis), hi = lo;
        const Vec3* rest[3] = {&pa[1], &pb[0], &pb[1]};
        for (const Vec3* p : rest) {
            const float v = AxisValue(*p, axis);
            if (v < lo) lo = v;
            if (v > hi) hi = v;
        }
        extent[axis] = hi - lo;
    }
    int axis = 0;
    if (extent[1] > extent[axis]) axis = 1;
    if (extent[2] > extent[axis]) axis = 2;

    // Puts each pair in rising order along the chosen axis, which the span tests below rely on.
    if (AxisValue(pa[0], axis) > AxisValue(pa[1], axis)) std::swap(pa[0], pa[1]);
    if (AxisValue(pb[0], axis) > AxisValue(pb[1], axis)) std::swap(pb[0], pb[1]);
    const float a0 = AxisValue(pa[0], axis), a1 = AxisValue(pa[1], axis);
    const float b0 = AxisValue(pb[0], axis), b1 = AxisValue(pb[1], axis);
    // Spans 1 to 5 and 3 to 9 go on and give the segment from 3 to 5. Spans that just touch also
    // go on, and give a segment of no length unless the triangles share a corner.
    if (b1 < a0 || a1 < b0)
        return;
    // The choice on a tie matters: points equal along this axis can differ in the last bits of the
    // other two, and the comparison is bit for bit.
    const Vec3 start = a0 <= b0 ? pb[0] : pa[0];
    const Vec3 end = a1 < b1 ? pa[1] : pb[1];
    // Two triangles that only touch at their shared corner.
    if (sharesOneCorner && std::fabs(AxisValue(start, axis) - AxisValue(end, axis)) < 0.001f)
        return;
    IntersectionSegment* segment = new IntersectionSegment();
    segment->first = indexA;
    segment->second = indexB;
    segment->start = start;
    segment->end = end;
    segments.Adopt(segment);
}

// Lists segments by rising first index, then in the order the walk meets the partners. On an abort
// it returns false and leaves the segments found so far in the list.
bool SlowFindIntersections(const PolygonList& list, const SpaceTree* tree, IntersectionSegmentList& segments,
                       ProgressState& progress)
{
    for (int32_t i = 0; i < list.count; ++i) {
        if (i % 256 == 255) {
            if (progress.Aborted())
                return false;
            // Multiplies in 64 bits, as i * 100 would overflow 32 bits beyond about 21 million
            // polygons. At i = 511 of 2000 it reports 25.
            progress.Set(kSlotFindIntersections, int32_t(int64_t(i) * 100 / list.count));
        }
        PairContext context{&list, i, &segments};
        Vec3 boxMin = list.polygons[i].boxMin;
        Vec3 boxMax = list.polygons[i].boxMax;
        SlowQueryBox(tree, &context, boxMin, boxMax, SlowPairVisitor);
    }
    return true;
}

namespace {

// Margins are fractions of a piece, where 0 is its start and 1 its end. On a piece 200 units long
// this one is 0.1 units.
const float kMargin = 0.0005f;
const float kMarginEnd = 0.9995f;  // the 32-bit float of 1 - 0.0005
// Both unset bounds lie outside 0 to 1, so a bound that no edge has set means the hidden stretch
// runs past that end of the piece.
const float kUnsetMin = -2.0f;
const float kUnsetMax = 2.0f;

bool OverlapsXY(const Vec3& aMin, const Vec3& aMax, const Vec3& bMin, const Vec3& bMax)
{
    return aMin.x <= bMax.x && aMax.x >= bMin.x && aMin.y <= bMax.y && aMax.y >= bMin.y;
}

// Cuts [tmin, tmax] out of the piece, widened by the margins.
ClipResult Finish(const Vec3& s, const Vec3& d, float tmin, float tmax, Vec3* out1Start, Vec3* out1Dir,
                  Vec3* out2Start, Vec3* out2Dir)
{
    // With tmin 0.3 and tmax 0.6 the hidden stretch grows to 0.2995 to 0.6005, leaving a far part
    // from 0.6005 to the end and a near part from the start to 0.2995.
    const float te = tmax + kMargin;
    const float ts = tmin - kMargin;
    // The far part would be shorter than a margin, so it is dropped. If the near part is as short
    // too, as with tmin 0.0008, nothing is left to draw.
    if (te >= kMarginEnd) {
        if (ts <= kMargin)
            return kPieceHidden;
        *out1Start = s;
        *out1Dir = Scale(d, ts);
        return kOnePartLeft;
    }
    // The far part goes into the first output and the near part into the second. The visitor
    // stores them in that order, which in turn sets the order of the finished strokes.
    const Vec3 end = Add(s, d);
    *out1Start = Add(s, Scale(d, te));
    *out1Dir = Subtract(end, *out1Start);
    if (ts <= kMargin)
        return kOnePartLeft;
    *out2Start = s;
    *out2Dir = Scale(d, ts);
    return kTwoPartsLeft;
}

// Narrows [tmin, tmax] by the triangle's three edges in x and y. False when the piece lies wholly
// outside one edge. A piece running along an edge's own line counts as inside that edge, as points
// on an edge do.
bool ClipByOutline(const ScreenPolygon& polygon, const Vec3& s, const Vec3& d, float* tmin, float* tmax, bool* minSet,
                   bool* maxSet)
{
    const Vec3* corners[3] = {&polygon.p0, &polygon.p1, &polygon.p2};
    for (int j = 0; j < 3; ++j) {
        const Vec3& a = *corners[j];
        const Vec3& b = *corners[(j + 1) % 3];
        const float ex = b.x - a.x;
        const float ey = b.y - a.y;
        const float wx = s.x - a.x;
        const float wy = s.y - a.y;
        // At t along the piece its side of the edge is N - t * D, and negative is inside. N alone
        // tells the start and N - D the end, so the first two tests settle pieces that don't cross
        // the edge.
        const float N = ex * wy - ey * wx;
        const float D = ey * d.x - ex * d.y;
        if (N >= 0.0f && N > D)
            return false;
        if (N < 0.0f && N < D)
            continue;
        // The tests above leave D == 0 just for N == 0. Going on would divide zero by zero and
        // make the bound a NaN.
        if (D == 0.0f)
            continue;  // along the edge's line
        // For the edge from (0, 0) to (10, 0), a piece from (5, -5) with direction (0, 10) has N =
        // -50 and D = -100. It crosses at 0.5, and as D is negative it is leaving, so 0.5 limits
        // tmax.
        const float t = N / D;
        if (D < 0.0f) {
            if (!*maxSet || *tmax > t) {
                *tmax = t;
                *maxSet = true;
            }
        } else {
            if (!*minSet || !(*tmin > t)) {
                *tmin = t;
                *minSet = true;
            }
        }
    }
    return true;
}

}  // namespace


// Treats the piece as s + t * d for t from 0 to 1 and looks for the stretch that is both behind
// the polygon's plane and inside its outline. The outputs are written only for parts that remain:
// the first pair for one part, both pairs for two.
ClipResult SlowClipPieceByPolygon(const ScreenPolygon& polygon, const Vec3& s, const Vec3& d, Vec3* out1Start,
                              Vec3* out1Dir, Vec3* out2Start, Vec3* out2Dir)
{
    const Vec3& n = polygon.normal;
    // A polygon without area on the screen has no plane and hides nothing.
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f)
        return kPieceNotHidden;
    // num is positive when the start lies behind the plane, and num - den says the same of the
    // end. With num 2 and den 8 the piece starts behind and comes out at 0.25, so tmax begins
    // there.
    const float num = Dot(Subtract(polygon.p0, s), n);
    const float den = Dot(d, n);
    float tmin = kUnsetMin;
    float tmax = kUnsetMax;
    bool minSet = false;
    bool maxSet = false;
    if (num >= 0.0f && num >= den) {
        // Wholly behind or on the plane: the outline alone decides.
    } else if (num < 0.0f && num <= den) {
        return kPieceNotHidden;
    } else {
        // Crosses the plane at t0: the bounds start set on the side that lies behind it.
        const float t0 = num / den;
        if (den > 0.0f)
            tmax = t0;  // starts behind the plane and comes out in front
        else
            tmin = t0;
        // Both count as set, although one still holds its unset value. Otherwise a piece inside
        // the whole outline would look uncut below and be hidden entirely, with the part in front
        // of the plane lost.
        minSet = maxSet = true;
    }
    if (!ClipByOutline(polygon, s, d, &tmin, &tmax, &minSet, &maxSet))
        return kPieceNotHidden;
    // Here the piece is wholly behind the plane and crosses no edge, so it disappears as a whole.
    if (!minSet && !maxSet)
        return kPieceHidden;
    // The stretches behind the plane and inside the outline don't meet, for example when the piece
    // comes out in front at 0.3 and enters the outline at 0.5.
    if (tmax <= tmin)
        return kPieceNotHidden;
    return Finish(s, d, tmin, tmax, out1Start, out1Dir, out2Start, out2Dir);
}

// Cuts the pieces left of one line by the polygons of a leaf. False stops the walk once no piece
// is left. The context's box stays that of the uncut line, so it rejects polygons early, and each
// piece's own box is tested again below.
bool SlowOcclusionVisitor(void* contextPointer, Vec3& boxMin, Vec3& boxMax, const LeafPolygons& leaf)
{
    OcclusionContext& context = *static_cast<OcclusionContext*>(contextPointer);
    PieceList& pieces = context.pieces;
    for (const ScreenPolygon* polygon : leaf) {
        if (!OverlapsXY(polygon->boxMin, polygon->boxMax, context.boxMin, context.boxMax))
            continue;
        // This polygon and every later one of the leaf lie wholly behind the pieces.
        if (context.boxMax.z < polygon->boxMin.z)
            return true;
        // Counts down so that removing a piece or adding one at the end doesn't disturb those
        // still to be tested. A near part added at the end has already been cut by this polygon
        // and isn't cut by it again.
        for (int32_t k = pieces.count - 1; k >= 0; --k) {
            StrokePiece& piece = pieces[k];
            if (!OverlapsXY(piece.boxMin, piece.boxMax, polygon->boxMin, polygon->boxMax) ||
                piece.boxMax.z < polygon->boxMin.z)
                continue;
            Vec3 s1, d1, s2, d2;
            switch (SlowClipPieceByPolygon(*polygon, piece.start, piece.dir, &s1, &d1, &s2, &d2)) {
            case kPieceHidden:
                pieces.RemoveAt(k);
                if (pieces.count == 0)
                    return false;
                break;
            case kOnePartLeft:
                piece.Set(s1, d1);
                break;
            case kTwoPartsLeft:
                // The far part takes over the old place and the near part goes to the end of the
                // list.
                piece.Set(s1, d1);
                pieces.Adopt(new StrokePiece(s2, d2));
                break;
            case kPieceNotHidden:
                break;
            }
        }
    }
    return true;
}

// Chains pieces back into strokes. Starting from the first unused piece, it keeps adding the
// unused piece whose start lies closest to the current end. Pieces are never turned round, and
// each ends up in exactly one stroke, alone if nothing fits.
void SlowJoinVisiblePieces(const Stroke& source, PieceList& visible, StrokeList& out)
{
    std::vector<uint8_t> used(size_t(visible.count), 0);
    for (int32_t i = 0; i < visible.count; ++i) {
        if (used[size_t(i)])
            continue;
        used[size_t(i)] = 1;
        Stroke* stroke = new Stroke();
        out.Adopt(stroke);
        stroke->width = source.width;
        stroke->colour = source.colour;
        stroke->AppendPoint(visible[i].start);
        Vec3 end = Add(visible[i].start, visible[i].dir);
        stroke->AppendPoint(end);
        for (;;) {
            float tolerance = 0.01f;
            int32_t best = -1;
            // Starting after i is enough, since by now all earlier pieces have been used.
            for (int32_t j = i + 1; j < visible.count; ++j) {
                if (used[size_t(j)])
                    continue;
                const float dx = std::fabs(visible[j].start.x - end.x);
                const float dy = std::fabs(visible[j].start.y - end.y);
                const float dz = std::fabs(visible[j].start.z - end.z);
                if (dx < tolerance && dy < tolerance && dz < tolerance) {
                    best = j;
                    // Narrows the search to the largest of the three differences. After a match at
                    // 0.004 another at 0.004 is refused and one at 0.002 taken, so the first of
                    // equals wins.
                    tolerance = dx > dy ? (dx > dz ? dx : dz) : (dy > dz ? dy : dz);
                }
            }
            if (best < 0)
                break;
            used[size_t(best)] = 1;
            end = Add(visible[best].start, visible[best].dir);
            stroke->AppendPoint(end);
        }
    }
}

// Turns each stretch between neighbouring points into a piece, lets the tree's polygons cut it,
// and joins what is left of the whole stroke. Strokes that are wholly hidden vanish, and one that
// is cut in the middle can become several. The result replaces the input list at the end.
bool SlowRemoveHiddenLines(const SpaceTree* tree, StrokeList& strokes, ProgressState& progress, int32_t slot)
{
    StrokeList output;
    const int32_t strokeCount = strokes.count;
    for (int32_t k = 0; k < strokeCount; ++k) {
        if (k % 8 == 7) {
            if (progress.Aborted())
                return false;  // output is freed; the input stays as it was
            progress.Set(slot, int32_t(int64_t(k) * 100 / strokeCount));
        }
        const Stroke& stroke = strokes[k];
        PieceList visible;
        for (int32_t i = 0; i + 1 < stroke.count; ++i) {
            Vec3 s = stroke.points[i];
            s.z = s.z - 0.001f;  // keeps an edge from being hidden by its own faces
            // Taken from the unshifted points, so the whole piece moves by 0.001 and not just its
            // start. The points of the output carry the same shift.
            const Vec3 d = Subtract(stroke.points[i + 1], stroke.points[i]);
            OcclusionContext context;
            context.pieces.Adopt(new StrokePiece(s, d));
            context.boxMin = context.pieces[0].boxMin;
            context.boxMax = context.pieces[0].boxMax;
            Vec3 boxMin = context.boxMin;
            Vec3 boxMax = context.boxMax;
            SlowQueryBox(tree, &context, boxMin, boxMax, SlowOcclusionVisitor);
            // Copies in list order, so a line cut in two gives its far part first.
            for (int32_t p = 0; p < context.pieces.count; ++p)
                visible.Adopt(new StrokePiece(context.pieces[p].start, context.pieces[p].dir));
        }
        SlowJoinVisiblePieces(stroke, visible, output);
    }
    strokes.Swap(output);
    progress.Set(slot, 100);
    return true;
}

// A cell's owner as the probe found it, reading every box from the polygon itself.
struct SlowProbe {
    float cx, cy;
    float bestDepth;
    ColourWord owner;
};

// Finds the polygon nearest the viewer at one point of the screen. A polygon whose nearest depth
// is already beyond the best is skipped before the costlier inside test.
bool SlowProbeVisitor(void* contextPointer, Vec3&, Vec3& boxMax, const LeafPolygons& leaf)
{
    SlowProbe& c = *static_cast<SlowProbe*>(contextPointer);
    for (const ScreenPolygon* p : leaf) {
        if (!(c.cx >= p->boxMin.x && c.cx <= p->boxMax.x && c.cy >= p->boxMin.y && c.cy <= p->boxMax.y))
            continue;
        if (c.bestDepth < p->boxMin.z)
            continue;
        if (!PointInPolygon(*p, c.cx, c.cy))
            continue;
        // Solves the plane for z at the probe: with p0 (0, 0, 10), normal (0.6, 0, 0.8) and probe
        // (4, 0) the depth is 10 - 2.4 / 0.8 = 7. A plane seen nearly edge-on would divide by
        // almost nothing, so it takes the mean depth of its corners.
        float depth;
        if (std::fabs(p->normal.z) <= 0.0001f)
            depth = (p->p0.z + p->p1.z + p->p2.z) * 0.33333334f;
        else
            depth = p->p0.z - ((c.cy - p->p0.y) * p->normal.y + (c.cx - p->p0.x) * p->normal.x) / p->normal.z;
        // On equal depths the polygon met first keeps the cell, so the order of the walk decides
        // the owner.
        if (depth < c.bestDepth) {
            c.bestDepth = depth;
            c.owner = p->colour;
            boxMax.z = depth;
        }
    }
    return true;
}

// Probes at the mean of the cell's vertices and returns the colour of the nearest polygon there,
// or kNoColourOwner where none covers it. A cell with fewer than three vertices keeps the owner it
// had.
ColourWord SlowCellOwner(const MapCell& cell, const SpaceTree* tree)
{
    const int32_t n = cell.vertices.count;
    if (n < 3)
        return cell.owner;
    float sx = 0.0f, sy = 0.0f;
    for (int32_t k = 0; k < n; ++k) {
        sx += cell.vertices[k].x;
        sy += cell.vertices[k].y;
    }
    SlowProbe context{sx / float(n), sy / float(n), 1e20f, kNoColourOwner};
    // A box with no width in x and y and practically no limit in depth: a line of sight through
    // the probe.
    Vec3 boxMin{context.cx, context.cy, -1e20f};
    Vec3 boxMax{context.cx, context.cy, 1e20f};
    SlowQueryBox(tree, &context, boxMin, boxMax, SlowProbeVisitor);
    return context.owner;
}

// The cell merge as it was before it could be shared.
bool SlowMergeCells(PlanarMap& map, ProgressState& progress)
{
    // Grows each coloured cell by joining cells of the same owner across shared map nodes, until a
    // whole pass adds nothing. Absorbed cells are emptied but stay in the list, so the cell
    // numbers held in the borders remain valid.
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
    // Turns the counts into start places. Counts of 2, 0 and 3 become 0, 2, 2, 5, so node 2 owns
    // the borders 2 to 4 and node 1 none.
    for (int32_t e = 0; e < nodeCount; ++e)
        first[size_t(e) + 1] += first[size_t(e)];
    struct Border {
        int32_t cell;
        int32_t position;
    };
    std::vector<Border> borders(size_t(first[size_t(nodeCount)]));
    {
        // A copy serves as the moving write places, because first is still needed to look up the
        // ranges. Filling by rising cell number fixes the order in which neighbours are tried.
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
            // After a join the walk goes on at the next j of the new loop, whose length is read
            // afresh. Edges that landed before j are caught by the next pass.
            for (int32_t j = 0; j < cell.vertices.count; ++j) {
                const int32_t e = cell.vertices[j].node;
                if (e < 0 || e >= nodeCount)
                    continue;
                for (int32_t k = first[size_t(e)]; k < first[size_t(e) + 1]; ++k) {
                    const int32_t o = borders[size_t(k)].cell;
                    // Visited also covers the growing cell itself, so it can't be joined to
                    // itself.
                    if (visited[size_t(o)] || map.cells[o].owner != cell.owner)
                        continue;
                    // The stored position still fits, as the loop of an unvisited cell has not
                    // been altered here. The growing cell's own position is the live j, because
                    // its stored ones went stale with the first join.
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

}  // namespace reference_vector

namespace {

using namespace vector_test;

// A small LCG: the scenes must be the same on every machine.
struct Lcg {
    uint32_t state;
    float Next(float lo, float hi)
    {
        // The state wraps at 32 bits. Its top 24 bits fit a float exactly and are divided by 2 to
        // the 24th, giving a fraction from 0 to just below 1.
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / 16777216.0f;
    }
};

// A sphere of rings x segments quads, each two triangles wound clockwise seen from outside.
SceneObject* Sphere(Vec3 centre, float radius, int rings, int segments, ColourWord colour)
{
    // Stores rings + 1 rows of segments points each, so the point s of row r has the number r *
    // segments + s. The pole rows are stored in full too.
    std::vector<Vec3> v;
    for (int r = 0; r <= rings; ++r) {
        const float theta = 3.14159265f * float(r) / float(rings);
        for (int s = 0; s < segments; ++s) {
            const float phi = 6.2831853f * float(s) / float(segments);
            v.push_back(Vec3{centre.x + radius * std::sin(theta) * std::cos(phi), centre.y + radius * std::cos(theta),
                             centre.z + radius * std::sin(theta) * std::sin(phi)});
        }
    }
    std::vector<MeshFace> f;
    // Judges the winding by the direction from the centre to the middle of the triangle and swaps
    // two corners if it points inwards. That direction, brought to length one, also becomes the
    // face's normal.
    auto add = [&](int32_t a, int32_t b, int32_t c) {
        const Vec3 n = Cross(Subtract(v[size_t(b)], v[size_t(a)]), Subtract(v[size_t(c)], v[size_t(a)]));
        const Vec3 mid = Scale(Add(Add(v[size_t(a)], v[size_t(b)]), v[size_t(c)]), 1.0f / 3.0f);
        const Vec3 out = Subtract(mid, centre);
        // Drops triangles without area, such as those with two corners in the top row, where all
        // the points coincide.
        if (Dot(n, n) <= 0.0f)
            return;
        MeshFace face{a, b, c, 0, 0, 0, colour, 0};
        if (Dot(n, out) < 0.0f)
            std::swap(face.corner1, face.corner2);
        const float length = std::sqrt(Dot(out, out));
        face.nx = out.x / length;
        face.ny = out.y / length;
        face.nz = out.z / length;
        f.push_back(face);
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // The remainder closes the seam: with 8 segments, row 1 and s = 7 give a = 15 and b =
            // 8.
            const int32_t a = r * segments + s, b = r * segments + (s + 1) % segments;
            add(a, b, b + segments);
            add(a, b + segments, a + segments);
        }
    const ObjectStyle style{2.0f, RgbColor{0, 0, 0}, 0, 1.0f, RgbColor{60, 60, 60}, 0, 0, 0};
    SceneObject* o = new SceneObject(int32_t(v.size()), v.data(), int32_t(f.size()), f.data(), style);
    // Both fields must describe the same angle, one as its cosine and one in radians.
    o->cosBreakAngle = std::cos(0.5f);
    o->breakAngleRad = 0.5f;
    return o;
}

// The same arguments always give the same spheres. The tests rely on this when they build a scene
// anew for each engine they compare.
VectorScene* RandomSpheres(uint32_t seed, int count, int rings, int segments)
{
    Lcg random{seed};
    VectorScene* scene = new VectorScene();
    for (int i = 0; i < count; ++i) {
        // Braces evaluate left to right, so x, y and z take the same draws with any compiler. As
        // plain function arguments their order would be open.
        const Vec3 centre{random.Next(-4, 4), random.Next(-3, 3), random.Next(10, 14)};
        // The casts wrap at 256: sphere 9 gets 40 + 225 = 265, which becomes 9. Up to the twelve
        // spheres used here the first values all differ, so no two spheres have the same colour
        // arguments.
        scene->AddObject(Sphere(centre, random.Next(0.8f, 2.2f), rings, segments,
                                DirectColourWord(uint8_t(40 + 25 * i), uint8_t(200 - 20 * i), 120)));
    }
    return scene;
}

// Turns the scene about the y axis. The scale makes extentX come out as 360 and extentY as 243,
// the halves of 720 and 486.
EngineView TurnedView(float angle)
{
    EngineView view;
    const float c = std::cos(angle), s = std::sin(angle);
    const float m[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
    std::copy(m, m + 16, view.matrix);
    view.projection = 1.0f;
    view.distance = 0.0f;
    view.extentX = std::tan(0.5f);
    view.extentY = view.extentX * 486.0f / 720.0f;
    view.scale = 360.0f / view.extentX;
    return view;
}

// Stricter than ==: 0 and -0 count as different, and a NaN equals another with the same bits.
bool SameBytes(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A failed ASSERT leaves just this helper, and the calling test goes on. The counts are checked
// first so that the loops stay within both lists.
void ExpectSameStrokes(const StrokeList& expected, const StrokeList& actual, const char* what)
{
    ASSERT_EQ(expected.count, actual.count) << what;
    for (int32_t i = 0; i < expected.count; ++i) {
        const Stroke& e = expected[i];
        const Stroke& a = actual[i];
        ASSERT_EQ(e.count, a.count) << what << " stroke " << i;
        ASSERT_EQ(e.width, a.width) << what << " stroke " << i;
        for (int32_t k = 0; k < e.count; ++k)
            ASSERT_TRUE(SameBytes(e.points[k], a.points[k])) << what << " stroke " << i << " point " << k;
    }
}

// Compares position by position, so the same segments in another order also fail.
void ExpectSameSegments(const IntersectionSegmentList& expected, const IntersectionSegmentList& actual)
{
    ASSERT_EQ(expected.count, actual.count);
    for (int32_t i = 0; i < expected.count; ++i) {
        ASSERT_EQ(expected[i].first, actual[i].first) << i;
        ASSERT_EQ(expected[i].second, actual[i].second) << i;
        ASSERT_TRUE(SameBytes(expected[i].start, actual[i].start) && SameBytes(expected[i].end, actual[i].end)) << i;
    }
}

// The reference's strokes of a scene whose polygons and index the engine has built.
void ReferenceStrokes(VectorEngine& engine, StrokeMode mode, StrokeList& out)
{
    // Takes the strokes from the engine's own extraction, so what is compared here is the hiding
    // alone. The engine must have built its tree already.
    ProgressState progress;
    ExtractStrokes(*engine.scene, out, mode);
    ASSERT_TRUE(reference_vector::SlowRemoveHiddenLines(engine.tree, out, progress, kSlotOutlineHiding));
}

template <class T>
void AddBytes(std::vector<uint8_t>& out, const T* items, size_t n)
{
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(items);
    out.insert(out.end(), bytes, bytes + n * sizeof(T));
}

// The map's cells: owners, and every vertex's place and node.
std::vector<uint8_t> CellBytes(const PlanarMap& map)
{
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < map.cells.count; ++i) {
        const MapCell& cell = map.cells[i];
        AddBytes(out, &cell.owner, 1);
        // Writing the count before the vertices marks where a cell ends, so vertices that moved
        // from one cell to the next can't give equal bytes.
        AddBytes(out, &cell.vertices.count, 1);
        for (int32_t k = 0; k < cell.vertices.count; ++k) {
            const CellVertex& v = cell.vertices[k];
            const float xy[2] = {v.x, v.y};
            AddBytes(out, xy, 2);
            AddBytes(out, &v.node, 1);
        }
    }
    return out;
}

// What the stages before the strokes made: every object's view, the polygons with their bits and
// bounds, and the index, its nodes in walk order with their polygons as places in the list.
std::vector<uint8_t> GeometryBytes(const VectorEngine& engine)
{
    std::vector<uint8_t> out;
    for (const ObjectNode* node = engine.scene->objects; node != nullptr; node = node->next) {
        const SceneObject& o = *node->object;
        AddBytes(out, o.viewVertices.data(), o.viewVertices.size());
        AddBytes(out, o.viewFaces.data(), o.viewFaces.size());
        AddBytes(out, o.viewEdges.data(), o.viewEdges.size());
        AddBytes(out, &o.frontFaceCount, 1);
    }
    const PolygonList& list = engine.polygons;
    AddBytes(out, list.polygons, size_t(list.count));
    const float bounds[6] = {list.minX, list.minY, list.maxX, list.maxY, engine.screenMin.x, engine.screenMax.y};
    AddBytes(out, bounds, 6);
    AddBytes(out, &list.edgeFlagCount, 1);
    AddBytes(out, engine.visibleFaces.words, size_t(engine.visibleFaces.wordsInUse));
    std::vector<const SpaceTree*> stack{engine.tree};
    while (!stack.empty()) {
        const SpaceTree* n = stack.back();
        stack.pop_back();
        if (n == nullptr)
            continue;
        const float split[3] = {n->split, n->lowMin, n->highMax};
        AddBytes(out, split, 3);
        AddBytes(out, &n->reachMin, 1);
        AddBytes(out, &n->reachMax, 1);
        // Two engines hold their polygons at different addresses, so pointers are written as
        // places in the list, with -1 for none.
        const int64_t first = n->firstPolygon != nullptr ? n->firstPolygon - list.polygons : -1;
        AddBytes(out, &first, 1);
        for (const ScreenPolygon* p : n->polygons) {
            const int64_t place = p - list.polygons;
            AddBytes(out, &place, 1);
        }
        stack.push_back(n->high);
        stack.push_back(n->low);
    }
    return out;
}

// Shares every stage that can be shared while it lives.
struct AlwaysShared {
    // The mode is changed for as long as the object lives. The destructor puts the measured mode
    // back even when a failed ASSERT leaves the test early.
    AlwaysShared() { SetStageGateMode(kStageGatesAlwaysShare); }
    ~AlwaysShared() { SetStageGateMode(kStageGatesMeasured); }
};

}  // namespace

// For each scene it compares the engine with the reference, first without a crew and then with
// one, and compares the two engine runs with each other. The second comparison covers views,
// polygons, tree and cells, which the reference takes from the engine and can't judge.
TEST(VectorPassesReference, SegmentsAndStrokesAreTheReferencesWithHelpersAndWithout)
{
    PassCrew crew(3);
    ASSERT_EQ(4, crew.Shares());
    const struct {
        int spheres, rings, segments;
        float angle;
    } cases[] = {
        {1, 6, 8, 0.0f},     // too few for the helpers: one go
        {3, 12, 16, 0.2f},
        {8, 24, 32, -0.01f},  // the bench's size
        {12, 10, 40, 0.7f},
    };
    uint32_t seed = 5;
    for (const auto& c : cases) {
        // Without helpers and with every stage shared: the views, polygons, index and cells, byte
        // for byte.
        std::vector<uint8_t> aloneCells, aloneGeometry;
        // The run without helpers must come first, because its bytes are what the shared run is
        // compared with.
        for (PassCrew* helpers : {static_cast<PassCrew*>(nullptr), &crew}) {
            AlwaysShared shared;
            VectorEngine engine;
            engine.InstallScene(RandomSpheres(seed, c.spheres, c.rings, c.segments));
            engine.SetView(TurnedView(c.angle));
            engine.crew = helpers;
            ProgressState progress;
            RunFills(engine, progress);
            RunHighlights(engine, progress);
            ASSERT_FALSE(progress.Aborted());

            IntersectionSegmentList segments;
            ASSERT_TRUE(reference_vector::SlowFindIntersections(engine.polygons, engine.tree, segments, progress));
            ExpectSameSegments(segments, engine.intersectionSegments);
            StrokeList intersections;
            SegmentsToStrokes(segments, intersections);
            // Width and colour are set before the hiding, since the join copies both from the
            // source stroke into each stroke it makes.
            for (int32_t i = 0; i < intersections.count; ++i) {
                intersections[i].width = engine.scene->strokeWidth;
                intersections[i].colour = engine.scene->strokeColour;
            }
            ASSERT_TRUE(reference_vector::SlowRemoveHiddenLines(engine.tree, intersections, progress,
                                                                kSlotIntersectionHiding));
            ExpectSameStrokes(intersections, engine.intersections, "intersections");
            StrokeList outlines, highlights;
            ReferenceStrokes(engine, kOutlineStrokes, outlines);
            ReferenceStrokes(engine, kHighlightStrokes, highlights);
            ExpectSameStrokes(outlines, engine.outlines, "outlines");
            ExpectSameStrokes(highlights, engine.highlights, "highlights");
            const std::vector<uint8_t> cells = CellBytes(engine.map);
            const std::vector<uint8_t> geometry = GeometryBytes(engine);
            if (helpers == nullptr) {
                aloneCells = cells;
                aloneGeometry = geometry;
            } else {
                EXPECT_TRUE(cells == aloneCells) << c.spheres << " spheres";
                EXPECT_TRUE(geometry == aloneGeometry) << c.spheres << " spheres";
            }
            // Lower limits keep the comparison from passing on almost empty results and make sure
            // that the large scenes offer enough work to share.
            if (c.spheres >= 8) {
                EXPECT_GT(engine.map.cells.count, 2 * 512);
                if (c.rings == 24) {  // the bench's scene: enough polygons to share their building
                    EXPECT_GT(engine.polygons.count, 4096);
                }
                EXPECT_GT(engine.intersectionSegments.count, 100);
                EXPECT_GT(engine.outlines.count, 10);
            }
        }
        // Changes once per case, after both runs, so the two runs of a case see the same spheres.
        ++seed;
    }
}

namespace {

// The fan's polygons in a depth-sorted list and its index, which must keep them all in one leaf.
void IndexInOneLeaf(std::vector<ScreenPolygon>& fan, PolygonList& list, std::unique_ptr<SpaceTree>& tree)
{
    list.Append(fan.data(), int32_t(fan.size()));
    // Must come before the tree is built, because the leaves point into the list. The list must
    // also outlive the tree, which the tests ensure by declaring it first.
    list.SortByDepth();
    tree.reset(BuildSpaceTree(list));
    ASSERT_FALSE(tree->isSplit);
    ASSERT_EQ(fan.size(), tree->polygons.size());
}

}  // namespace

TEST(VectorPassesReference, SegmentsOfALeafTooCrowdedToSplitAreTheReference)
{
    // Forty triangles fanned round the depth axis, every pair crossing along it: their centres all
    // lie on the axis, so the index keeps them in one leaf, longer than the search's runs of boxes.
    const int kFan = 40;
    std::vector<ScreenPolygon> fan;
    for (int i = 0; i < kFan; ++i) {
        // Spreads the fan over half a turn in steps of 4.5 degrees, so no two triangles lie in one
        // plane. Triangle i covers the axis from 0.1 * i to 0.1 * i + 10; even the first and the
        // last overlap, from 3.9 to 10.
        const float angle = 3.14159265f * float(i) / float(kFan);
        const float x = 5.0f * std::cos(angle), y = 5.0f * std::sin(angle), z = 0.1f * float(i);
        fan.push_back(Polygon(Vec3{x, y, z}, Vec3{-x, -y, z}, Vec3{0.0f, 0.0f, z + 10.0f}));
    }
    PolygonList list;
    std::unique_ptr<SpaceTree> tree;
    // A failed ASSERT in the helper returns from the helper alone; this wrapper ends the test as
    // well.
    ASSERT_NO_FATAL_FAILURE(IndexInOneLeaf(fan, list, tree));
    ProgressState progress;
    IntersectionSegmentList expected, actual;
    ASSERT_TRUE(reference_vector::SlowFindIntersections(list, tree.get(), expected, progress));
    ASSERT_TRUE(FindIntersections(list, tree.get(), actual, progress));
    // Pairs whose later polygon sits past the first run of the leaf must be among them.
    int32_t pastFirstRun = 0;
    for (int32_t i = 0; i < expected.count; ++i)
        pastFirstRun += std::max(expected[i].first, expected[i].second) >= 32 ? 1 : 0;
    EXPECT_GT(pastFirstRun, 0);
    ExpectSameSegments(expected, actual);
}

TEST(VectorPassesReference, HidingBehindALeafTooCrowdedToSplitIsTheReference)
{
    // Forty slivers facing the viewer, fanned round one point of the screen, in front of a line
    // through it: the index keeps them in one leaf. The nearest and the farthest reach furthest
    // along the line, left and right, so the hidden stretch depends on both ends of the leaf.
    const int kFan = 40;
    const float cx = 100.0f, cy = 100.0f;
    std::vector<ScreenPolygon> fan;
    for (int i = 0; i < kFan; ++i) {
        // The first sliver points exactly left and the last exactly right, so their tips lie on
        // the line at x = 70 and x = 130. The others are shorter and can't widen the hidden
        // stretch.
        const float angle = i == 0 ? 3.14159265f : (i == kFan - 1 ? 0.0f : 3.14159265f * float(i) / float(kFan));
        const float length = (i == 0 || i == kFan - 1) ? 30.0f : 10.0f;
        const float ux = std::cos(angle), uy = std::sin(angle), z = 1.0f + 0.01f * float(i);
        // The tip lies one length out and the other two corners half a length back, to either
        // side, so the corners average to (cx, cy). That shared centre is what keeps the index
        // from splitting.
        fan.push_back(Polygon(Vec3{cx + length * ux, cy + length * uy, z},
                              Vec3{cx - 0.5f * length * ux + uy, cy - 0.5f * length * uy - ux, z},
                              Vec3{cx - 0.5f * length * ux - uy, cy - 0.5f * length * uy + ux, z}));
    }
    PolygonList list;
    std::unique_ptr<SpaceTree> tree;
    ASSERT_NO_FATAL_FAILURE(IndexInOneLeaf(fan, list, tree));
    StrokeList expected, actual;
    // Each pass replaces the list it is given, so the same line is built twice.
    for (StrokeList* strokes : {&expected, &actual}) {
        Stroke* line = new Stroke();
        // Runs from x = 40 to x = 160 at depth 50, behind all the slivers, whose depths go from 1
        // to 1.39.
        line->AppendPoint(Vec3{cx - 60.0f, cy, 50.0f});
        line->AppendPoint(Vec3{cx + 60.0f, cy, 50.0f});
        strokes->Adopt(line);
    }
    ProgressState progress;
    ASSERT_TRUE(reference_vector::SlowRemoveHiddenLines(tree.get(), expected, progress, kSlotOutlineHiding));
    ASSERT_TRUE(RemoveHiddenLines(tree.get(), actual, progress, kSlotOutlineHiding));
    // Visible on both sides of the fan, beyond the long slivers' tips.
    ASSERT_EQ(2, expected.count);
    // Each piece's end nearer the fan: the tips of the long slivers.
    float leftEnd = -1e9f, rightEnd = 1e9f;
    // Finds the largest x left of the centre and the smallest on the right, where the visible
    // pieces stop. The cut reaches past a tip by up to 0.0005 of the piece, or 0.06 on a line of
    // 120, which the tolerance of 0.1 allows.
    for (int32_t i = 0; i < expected.count; ++i)
        for (int32_t k = 0; k < expected[i].count; ++k) {
            const float x = expected[i].points[k].x;
            if (x < cx)
                leftEnd = std::max(leftEnd, x);
            else
                rightEnd = std::min(rightEnd, x);
        }
    EXPECT_NEAR(cx - 30.0f, leftEnd, 0.1f);
    EXPECT_NEAR(cx + 30.0f, rightEnd, 0.1f);
    ExpectSameStrokes(expected, actual, "hidden behind the fan");
}

TEST(VectorPassesReference, MergedCellsAreTheReferenceAloneAndShared)
{
    PassCrew crew(3);
    const struct {
        int spheres, rings, segments;
        float angle;
    } cases[] = {
        {3, 12, 16, 0.2f},
        {8, 24, 32, -0.01f},  // the bench's size
        {12, 10, 40, 0.7f},
    };
    uint32_t seed = 6;
    for (const auto& c : cases) {
        // The map before the merge, then merged by the reference.
        VectorEngine reference;
        reference.InstallScene(RandomSpheres(seed, c.spheres, c.rings, c.segments));
        reference.SetView(TurnedView(c.angle));
        ProgressState progress;
        RunFills(reference, progress);
        // RunFills leaves the tree and the strokes behind. The map is emptied and filled again
        // from those strokes, which gives cells that are neither coloured nor merged yet.
        ResetMap(reference.map);
        ASSERT_TRUE(InsertStrokes(reference.map, reference.outlines, reference.intersections, progress));
        // The owners are worked out before ColourCells runs, as SlowCellOwner hands back the
        // stored owner of a cell with fewer than three vertices.
        std::vector<ColourWord> owners;
        for (int32_t i = 0; i < reference.map.cells.count; ++i)
            owners.push_back(reference_vector::SlowCellOwner(reference.map.cells[i], reference.tree));
        ASSERT_TRUE(ColourCells(reference.map, reference.tree, progress));
        int32_t coloured = 0;
        for (int32_t i = 0; i < reference.map.cells.count; ++i) {
            ASSERT_EQ(owners[size_t(i)], reference.map.cells[i].owner) << "cell " << i;
            coloured += owners[size_t(i)] != kNoColourOwner ? 1 : 0;
        }
        // At least a tenth of the cells must have a colour, or the merge would have next to
        // nothing to join.
        EXPECT_GT(coloured, reference.map.cells.count / 10);
        ASSERT_TRUE(reference_vector::SlowMergeCells(reference.map, progress));
        // Runs before the bytes are taken, because they are compared with the map as RunFills
        // leaves it.
        DropUncoloured(reference.map);
        const std::vector<uint8_t> expected = CellBytes(reference.map);
        if (c.rings == 24) {  // enough cells to share the merge
            EXPECT_GT(reference.map.cells.count, 1024);
        }
        // Both runs are held against the reference's bytes, so a fault that alone and shared have
        // in common would show as well.
        for (PassCrew* helpers : {static_cast<PassCrew*>(nullptr), &crew}) {
            AlwaysShared shared;
            VectorEngine engine;
            engine.InstallScene(RandomSpheres(seed, c.spheres, c.rings, c.segments));
            engine.SetView(TurnedView(c.angle));
            engine.crew = helpers;
            RunFills(engine, progress);
            EXPECT_TRUE(CellBytes(engine.map) == expected) << c.spheres << (helpers ? " shared" : " alone");
        }
        ++seed;
    }
}
