#include "vector3d/IntersectionLines.h"

#include "vector3d/SharedBlocks.h"
#include "vector3d/StageGate.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

ZFX_POOLED_RECORD_DEFINITIONS(IntersectionSegment, 1 << 15)

namespace {

struct PairContext {
    const PolygonList* list;
    int32_t index;
    // The segments found, as plain records: the caller adopts them in list order.
    std::vector<IntersectionSegment>* found;
};

bool Near(const Vec3& a, const Vec3& b)
{
    return std::fabs(a.x - b.x) < 0.0001f && std::fabs(a.y - b.y) < 0.0001f && std::fabs(a.z - b.z) < 0.0001f;
}

// Whether one triangle's corners all lie on one side of the other's plane, either way round: the
// first test of CrossingSegment, worked the same way, so that most pairs of a surface are passed
// by before their corners are compared.
bool OneSideOfAPlane(const ScreenPolygon& a, const ScreenPolygon& b)
{
    const bool b0 = Dot(Subtract(b.p0, a.p0), a.normal) > 0.0f;
    const bool b1 = Dot(Subtract(b.p1, a.p0), a.normal) > 0.0f;
    const bool b2 = Dot(Subtract(b.p2, a.p0), a.normal) > 0.0f;
    if (b0 == b1 && b1 == b2)
        return true;
    const bool a0 = Dot(Subtract(a.p0, b.p0), b.normal) > 0.0f;
    const bool a1 = Dot(Subtract(a.p1, b.p0), b.normal) > 0.0f;
    const bool a2 = Dot(Subtract(a.p2, b.p0), b.normal) > 0.0f;
    return a0 == a1 && a1 == a2;
}

bool PairVisitor(void* contextPointer, Vec3&, Vec3&, const SpaceTree& leaf)
{
    PairContext& context = *static_cast<PairContext*>(contextPointer);
    const ScreenPolygon* base = context.list->polygons;
    const ScreenPolygon& a = base[context.index];
    // The boxes' overlap in one go, lane by lane as a <= and a >= each, so that a NaN fails.
    const __m128 aMin = _mm_setr_ps(a.boxMin.x, a.boxMin.y, a.boxMin.z, 0.0f);
    const __m128 aMax = _mm_setr_ps(a.boxMax.x, a.boxMax.y, a.boxMax.z, 0.0f);
    const size_t n = leaf.polygons.size();
    const ScreenPolygon* const* polygons = leaf.polygons.data();
    const LeafBox* boxes = leaf.boxes.data();
    // The boxes are tested a run of up to 32 entries at a time into a mask, without a branch for
    // each, and the few that meet go on in the leaf's order.
    for (size_t start = 0; start < n; start += 32) {
        const size_t end = std::min(n, start + 32);
        uint32_t meeting = 0;
        size_t k = start;
        for (; k < end; ++k) {
            // A leaf keeps its polygons in list order: the rest come after the one searched too.
            if (polygons[k] >= &a)
                break;
            const __m128 bMin = _mm_loadu_ps(&boxes[k].boxMin.x);
            const __m128 bMax = _mm_loadu_ps(&boxes[k].boxMax.x);
            const int lanes = _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(aMin, bMax), _mm_cmpge_ps(aMax, bMin)));
            meeting |= uint32_t((lanes & 7) == 7) << (k - start);
        }
        const bool last = k < end;
        while (meeting != 0) {
            const int bit = __builtin_ctz(meeting);
            meeting &= meeting - 1;
            const ScreenPolygon* b = polygons[start + size_t(bit)];
            const int32_t j = int32_t(b - base);
            if (OneSideOfAPlane(a, *b))
                continue;
            const Vec3* ca[3] = {&a.p0, &a.p1, &a.p2};
            const Vec3* cb[3] = {&b->p0, &b->p1, &b->p2};
            int shared = 0;
            for (const Vec3* p : ca)
                for (const Vec3* q : cb)
                    if (Near(*p, *q))
                        ++shared;
            if (shared >= 2)
                continue;  // a shared edge
            IntersectionSegment segment;
            if (!CrossingSegment(a, *b, context.index, j, shared == 1, &segment))
                continue;
            context.found->push_back(segment);
        }
        if (last)
            break;
    }
    return true;
}

// Polygons searched by one share at a time.
const int32_t kSearchBlock = 256;

void SearchPolygon(const PolygonList& list, const SpaceTree* tree, int32_t i, std::vector<IntersectionSegment>* found)
{
    PairContext context{&list, i, found};
    Vec3 boxMin = list.polygons[i].boxMin;
    Vec3 boxMax = list.polygons[i].boxMax;
    QueryBoxMeeting(tree, &context, boxMin, boxMax, PairVisitor, true, &list.polygons[i]);
}

// The list's polygons leaf by leaf, in the index's walk order: searched in this order, one query
// after another reads the same leaves and records. In list order when the index has no walk array
// or its leaves do not hold every polygon of the list once.
std::vector<int32_t> LeafOrder(const PolygonList& list, const SpaceTree* tree)
{
    const auto listOrder = [&list] {
        std::vector<int32_t> order(size_t(list.count));
        for (int32_t i = 0; i < list.count; ++i)
            order[size_t(i)] = i;
        return order;
    };
    std::vector<int32_t> order;
    if (tree == nullptr || tree->walk == nullptr)
        return listOrder();
    std::vector<uint8_t> seen(size_t(list.count), 0);
    order.reserve(size_t(list.count));
    const int32_t nodes = tree->walk[0].skip;
    for (int32_t k = 0; k < nodes; ++k) {
        const SpaceTree* leaf = tree->walk[k].leaf;
        if (leaf == nullptr)
            continue;
        for (const ScreenPolygon* p : leaf->polygons) {
            const ptrdiff_t i = p - list.polygons;
            if (i < 0 || i >= list.count || seen[size_t(i)] != 0)
                return listOrder();
            seen[size_t(i)] = 1;
            order.push_back(int32_t(i));
        }
    }
    return int32_t(order.size()) == list.count ? order : listOrder();
}

float AxisValue(const Vec3& p, int axis) { return axis == 0 ? p.x : (axis == 1 ? p.y : p.z); }

}  // namespace

void IntersectPolygons(const ScreenPolygon& a, const ScreenPolygon& b, IntersectionSegmentList& segments,
                       int32_t indexA, int32_t indexB, bool sharesOneCorner)
{
    IntersectionSegment segment;
    if (CrossingSegment(a, b, indexA, indexB, sharesOneCorner, &segment))
        segments.Adopt(new IntersectionSegment(segment));
}

bool CrossingSegment(const ScreenPolygon& a, const ScreenPolygon& b, int32_t indexA, int32_t indexB,
                     bool sharesOneCorner, IntersectionSegment* segment)
{
    const Vec3 ca[3] = {a.p0, a.p1, a.p2};
    const Vec3 cb[3] = {b.p0, b.p1, b.p2};
    bool sideB[3], sideA[3];
    for (int k = 0; k < 3; ++k)
        sideB[k] = Dot(Subtract(cb[k], a.p0), a.normal) > 0.0f;
    if (sideB[0] == sideB[1] && sideB[1] == sideB[2])
        return false;
    for (int k = 0; k < 3; ++k)
        sideA[k] = Dot(Subtract(ca[k], b.p0), b.normal) > 0.0f;
    if (sideA[0] == sideA[1] && sideA[1] == sideA[2])
        return false;

    Vec3 pa[2], pb[2];
    int foundA = 0, foundB = 0;
    for (int k = 1; k <= 3; ++k) {
        const int from = k - 1;
        const int to = k % 3;
        if (sideB[from] != sideB[to] && foundB < 2) {
            if (!IntersectSegmentPlane(a.p0, a.normal, cb[from], Subtract(cb[to], cb[from]), true, &pb[foundB]))
                return false;
            ++foundB;
        }
        if (sideA[from] != sideA[to] && foundA < 2) {
            if (!IntersectSegmentPlane(b.p0, b.normal, ca[from], Subtract(ca[to], ca[from]), true, &pa[foundA]))
                return false;
            ++foundA;
        }
    }
    if (foundA < 2 || foundB < 2)
        return false;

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

    if (AxisValue(pa[0], axis) > AxisValue(pa[1], axis)) std::swap(pa[0], pa[1]);
    if (AxisValue(pb[0], axis) > AxisValue(pb[1], axis)) std::swap(pb[0], pb[1]);
    const float a0 = AxisValue(pa[0], axis), a1 = AxisValue(pa[1], axis);
    const float b0 = AxisValue(pb[0], axis), b1 = AxisValue(pb[1], axis);
    if (b1 < a0 || a1 < b0)
        return false;
    const Vec3 start = a0 <= b0 ? pb[0] : pa[0];
    const Vec3 end = a1 < b1 ? pa[1] : pb[1];
    // Two triangles that only touch at their shared corner.
    if (sharesOneCorner && std::fabs(AxisValue(start, axis) - AxisValue(end, axis)) < 0.001f)
        return false;
    segment->first = indexA;
    segment->second = indexB;
    segment->start = start;
    segment->end = end;
    return true;
}

bool FindIntersections(const PolygonList& list, const SpaceTree* tree, IntersectionSegmentList& segments,
                       ProgressState& progress, PassCrew* crew)
{
    const auto alone = [&] {
        // Each polygon's segments are kept apart, then appended polygon by polygon in list order:
        // the segments of the search in list order.
        const std::vector<int32_t> order = LeafOrder(list, tree);
        std::vector<IntersectionSegment> found;
        std::vector<std::pair<int32_t, int32_t>> spans(size_t(list.count));
        for (int32_t n = 0; n < list.count; ++n) {
            if (n % 256 == 255) {
                if (progress.Aborted())
                    return false;
                progress.Set(kSlotFindIntersections, int32_t(int64_t(n) * 100 / list.count));
            }
            const int32_t i = order[size_t(n)];
            const int32_t start = int32_t(found.size());
            SearchPolygon(list, tree, i, &found);
            spans[size_t(i)] = {start, int32_t(found.size())};
        }
        for (const std::pair<int32_t, int32_t>& span : spans)
            for (int32_t k = span.first; k < span.second; ++k)
                segments.Adopt(new IntersectionSegment(found[size_t(k)]));
        return true;
    };
    // Each block keeps its own segments as plain records, so that the helpers allocate next to
    // nothing (a shared heap's lock would have them wait for each other); joined in block order
    // they are the segments of the search in one go.
    const auto shared = [&] {
        const int32_t blocks = (list.count + kSearchBlock - 1) / kSearchBlock;
        std::vector<std::vector<IntersectionSegment>> found(static_cast<size_t>(blocks));
        if (!RunBlocks(*crew, list.count, kSearchBlock, progress, kSlotFindIntersections,
                       [&](int32_t block, int32_t first, int32_t end, int32_t) {
                           std::vector<IntersectionSegment>& blockSegments = found[size_t(block)];
                           blockSegments.reserve(kSearchBlock);
                           for (int32_t i = first; i < end; ++i)
                               SearchPolygon(list, tree, i, &blockSegments);
                       }))
            return false;
        size_t total = 0;
        for (const std::vector<IntersectionSegment>& blockSegments : found)
            total += blockSegments.size();
        segments.Reserve(int32_t(total));
        for (const std::vector<IntersectionSegment>& blockSegments : found)
            for (const IntersectionSegment& segment : blockSegments)
                segments.Adopt(new IntersectionSegment(segment));
        return true;
    };
    return RunGated(GateOf(kGatedIntersections), crew, list.count, 2 * kSearchBlock, alone, shared);
}

void SegmentsToStrokes(const IntersectionSegmentList& segments, StrokeList& strokes)
{
    strokes.Clear();
    strokes.Reserve(segments.count);
    for (int32_t i = 0; i < segments.count; ++i) {
        Stroke* stroke = new Stroke();
        strokes.Adopt(stroke);
        stroke->slack = 0;
        stroke->AppendPoint(segments[i].start);
        stroke->AppendPoint(segments[i].end);
    }
}
