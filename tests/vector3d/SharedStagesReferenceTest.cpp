// The polygon builder and the index build against the code they replaced, kept here as slow
// references: alone and with every stage shared, the polygons, visible-face bits, bounds and trees
// must match byte for byte, on hand-made view faces with ties, signed zeros and NaNs in their
// corners, and on polygon lists of edge sizes.
#include "VectorTestSupport.h"
#include "vector3d/ObjectTransform.h"
#include "vector3d/PassCrew.h"
#include "vector3d/ScreenPolygonBuilder.h"
#include "vector3d/SpaceTree.h"
#include "vector3d/StageGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace reference_stages {


// Compares BuildScreenPolygons and BuildSpaceTree, without helpers and with a PassCrew, against
// plain references that run on one thread. SlowBuildScreenPolygons counts the polygons, takes room
// for them, fills it and sorts; SlowBuildSpaceTree collects pointers, splits them through
// BuildNode and then has SetReach work upwards from the leaves. Results are compared by their
// bits, so the order of comparisons in the references, which decides whose zero or NaN survives,
// is part of what they define. Expected and actual trees must be built over the same sorted list,
// because their polygon pointers are compared.
int CountEdgeBits(uint32_t flags) { return int(flags & 1u) + int((flags >> 1) & 1u) + int((flags >> 2) & 1u); }

// The corners index the object's view vertices, so these must be filled in before. No index is
// checked here.
ScreenPolygon MakePolygon(const SceneObject& object, const MeshFace& face)
{
    ScreenPolygon p;
    p.p0 = object.viewVertices[size_t(face.corner0)];
    p.p1 = object.viewVertices[size_t(face.corner1)];
    p.p2 = object.viewVertices[size_t(face.corner2)];
    // The centre is multiplied by this rounded third. Dividing by 3 could give other last bits,
    // and the centres are compared byte for byte.
    const float third = 0.33333334f;
    p.centre = Vec3{(p.p0.x + p.p1.x + p.p2.x) * third, (p.p0.y + p.p1.y + p.p2.y) * third,
                    (p.p0.z + p.p1.z + p.p2.z) * third};
    // The box starts at corner 0 and moves on strict comparisons only. Of -0.0 and 0.0 the one met
    // first stays. A NaN in corner 1 or 2 is passed over, whereas one in corner 0 remains, since
    // no comparison with it is true.
    p.boxMin = p.p0;
    p.boxMax = p.p0;
    const Vec3* others[2] = {&p.p1, &p.p2};
    for (const Vec3* q : others) {
        if (q->x < p.boxMin.x) p.boxMin.x = q->x;
        if (q->y < p.boxMin.y) p.boxMin.y = q->y;
        if (q->z < p.boxMin.z) p.boxMin.z = q->z;
        if (q->x > p.boxMax.x) p.boxMax.x = q->x;
        if (q->y > p.boxMax.y) p.boxMax.y = q->y;
        if (q->z > p.boxMax.z) p.boxMax.z = q->z;
    }
    p.boxWidth = p.boxMax.x - p.boxMin.x;
    p.boxHeight = p.boxMax.y - p.boxMin.y;
    p.normal = Vec3{face.nx, face.ny, face.nz};
    p.polygonFlags = face.edgeFlags;
    p.colour = face.colour;
    return p;
}

// Strict comparisons keep the first of two equal values, so the chain order decides whether a
// bound ends as -0.0 or 0.0. A NaN changes nothing.
void Widen(PolygonList& list, const Vec3& q)
{
    if (q.x < list.minX) list.minX = q.x;
    if (q.x > list.maxX) list.maxX = q.x;
    if (q.y < list.minY) list.minY = q.y;
    if (q.y > list.maxY) list.maxY = q.y;
}


// Walks the chain twice: once to count polygons, once to write them into the places taken. Both
// walks must pick the same faces, or places would be left unfilled or overrun. The screen bounds,
// the edge flag total and the sorting come only at the end, so a run that returns false leaves
// them undone.
bool SlowBuildScreenPolygons(const VectorScene& scene, PolygonList& list, FaceBitSet& visibleFaces,
                         ProgressState& progress, Vec2* screenMin, Vec2* screenMax)
{
    list.minX = list.minY = 1e10f;
    list.maxX = list.maxY = -1e10f;
    visibleFaces.Empty();
    const int32_t objectCount = scene.ObjectCount();
    // The total goes on from what the list already holds, in a local that is stored only on
    // success.
    int32_t edgeFlags = list.edgeFlagCount;
    // Every object's polygons are counted first and built in place, with the growth one append of
    // them all would make: appended object by object, the list would be copied into a larger array
    // again for every object.
    size_t total = 0;
    for (const ObjectNode* node = scene.objects; node != nullptr; node = node->next) {
        const SceneObject& object = *node->object;
        // An object that renders back faces gives one polygon for each view face, so its faces
        // need no test.
        if (object.RendersBackFaces()) {
            total += object.viewFaces.size();
            continue;
        }
        for (const MeshFace& face : object.viewFaces)
            total += FacesViewerForEdges(face) ? 1 : 0;
    }
    // An abort sets the count back to this value and so drops the places that were taken but not
    // all filled.
    const int32_t before = list.count;
    ScreenPolygon* out = list.AppendSpace(int32_t(total));
    // A sealed list takes nothing: the polygons are still built, as the bits and bounds are.
    std::vector<ScreenPolygon> refused;
    if (out == nullptr) {
        refused.resize(total);
        out = refused.data();
    }
    size_t built = 0;

    int32_t i = 0;
    for (const ObjectNode* node = scene.objects; node != nullptr; node = node->next, ++i) {
        const SceneObject& object = *node->object;
        const bool backFaces = object.RendersBackFaces();
        const int32_t viewFaceCount = int32_t(object.viewFaces.size());
        // The object's bits begin where those of the previous one end, so face f has bit firstBit
        // + f whether or not it is drawn.
        const int32_t firstBit = visibleFaces.bitCount;
        visibleFaces.AddBits(viewFaceCount);
        // The abort flag is read at every 64th object only. With 70 objects that is once, at i =
        // 63, where the progress becomes 63 * 100 / 70 = 90. The product is made in 64 bits so
        // that it cannot overflow.
        if (i % 64 == 63) {
            if (progress.Aborted()) {
                list.count = before;
                return false;
            }
            progress.Set(kSlotPolygons, int32_t(int64_t(i) * 100 / objectCount));
        }
        const float modelFaces = float(object.faces.size());
        for (int32_t f = 0; f < viewFaceCount; ++f) {
            // Within an object the check comes at faces 255, 511 and so on. The progress is the
            // finished objects plus the part of this one: with five objects, i = 2, f = 511 and
            // 1024 model faces it is (0.499 + 2) / 5 * 100, cut to 49.
            if (f % 256 == 255) {
                if (progress.Aborted()) {
                    list.count = before;
                    return false;
                }
                progress.Set(kSlotPolygons, int32_t((float(f) / modelFaces + float(i)) / float(objectCount) * 100.0f));
            }
            const MeshFace& face = object.viewFaces[size_t(f)];
            const bool front = FacesViewerForEdges(face);
            if (!front && !backFaces)
                continue;
            visibleFaces.Set(firstBit + f);
            ScreenPolygon p = MakePolygon(object, face);
            if (!front) {
                // A rendered back face is turned round to face the viewer.
                const Vec3 swap = p.p1;
                p.p1 = p.p2;
                p.p2 = swap;
                p.normal = Negate(p.normal);
                // The flag is toggled, not set, so a face that already carried it loses it here.
                // The edge bits are counted afterwards from the result.
                p.polygonFlags ^= kFacingFlag;
            }
            edgeFlags += CountEdgeBits(p.polygonFlags);
            Widen(list, p.p0);
            Widen(list, p.p1);
            Widen(list, p.p2);
            out[built++] = p;
        }
    }
    // The vector stays empty when the list gave room and also when there was nothing to place, so
    // null for zero polygons is not a failure. Otherwise the bits and the list's bounds are
    // already updated when false is returned.
    if (!refused.empty())
        return false;
    list.edgeFlagCount = edgeFlags;
    list.SortByDepth();
    *screenMin = Vec2{list.minX, list.minY};
    *screenMax = Vec2{list.maxX, list.maxY};
    progress.Set(kSlotPolygons, 100);
    return true;
}

// Axis 1 is x, 2 is y and any other value is z. ChooseSplit hands out only 1 and 2.
float Component(const Vec3& v, int32_t axis) { return axis == 1 ? v.x : (axis == 2 ? v.y : v.z); }

// Finds the axis and the place at which to split a list, or returns false when the centres lie too
// close together. The list needs at least two entries, because the split is the mean of two
// neighbouring values; BuildNode calls it only for lists longer than kLeafPolygons.
bool ChooseSplit(const LeafPolygons& list, int32_t* axis, float* split)
{
    Vec3 lo{1e20f, 1e20f, 1e20f};
    Vec3 hi{-1e20f, -1e20f, -1e20f};
    for (const ScreenPolygon* p : list) {
        const Vec3& c = p->centre;
        // The running value stands first in std::min and std::max, which return it when the other
        // is NaN, so a NaN centre does not affect the ranges.
        lo = Vec3{std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = Vec3{std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    const float rx = hi.x - lo.x;
    const float ry = hi.y - lo.y;
    // The split runs along y only if its range beats that of x and a quarter of that of z. Ranges
    // of 10, 20 and 100 give x, since 20 is not above 100 * 0.25 = 25. Depth is never chosen
    // itself.
    const float rz = hi.z - lo.z;
    *axis = (ry > rx && ry > rz * 0.25f) ? 2 : 1;
    std::vector<float> values;
    values.reserve(list.size());
    for (const ScreenPolygon* p : list)
        values.push_back(Component(p->centre, *axis));
    // Only the ends and the two middle values of the sorted order are needed: selected, not
    // sorted, they are the same values.
    const auto less = [](float a, float b) { return LessNanLast(a, b); };
    const float first = *std::min_element(values.begin(), values.end(), less);
    const float last = *std::max_element(values.begin(), values.end(), less);
    // Written as a negated comparison so that a NaN difference is refused along with a range below
    // 0.001.
    if (!(last - first >= 0.001f))
        return false;
    // This is the lower of the two middle places. For 21 centres 0, 10 to 200 it is 10, holding
    // 100, and the split becomes (100 + 110) / 2 = 105.
    const size_t m = (values.size() - 1) / 2;
    std::nth_element(values.begin(), values.begin() + ptrdiff_t(m), values.end(), less);
    // After nth_element nothing behind place m sorts before it, so the least of the rest is the
    // next value in sorted order.
    const float above = *std::min_element(values.begin() + ptrdiff_t(m) + 1, values.end(), less);
    *split = (values[m] + above) * 0.5f;
    return true;
}

// Builds the node for one list. Split nodes are built through an explicit stack so that a deep
// tree cannot exhaust the thread's stack.
void BuildNode(SpaceTree* root, LeafPolygons rootList)
{
    struct Work {
        SpaceTree* node;
        LeafPolygons list;
    };
    std::vector<Work> stack;
    stack.push_back(Work{root, std::move(rootList)});
    while (!stack.empty()) {
        Work work = std::move(stack.back());
        stack.pop_back();
        SpaceTree* node = work.node;
        int32_t axis = 1;
        float split = 0.0f;
        // A list goes on to be split only if it is too long for a leaf and its centres are spread
        // out; otherwise it falls through to the leaf case at the end of the loop.
        if (int32_t(work.list.size()) > kLeafPolygons && ChooseSplit(work.list, &axis, &split)) {
            LeafPolygons lowList, highList;
            lowList.reserve(work.list.size() / 2 + 20);
            highList.reserve(work.list.size() / 2 + 20);
            // Polygons across the split take turns, the first going low, the second high. The turn
            // starts afresh at each node and follows the list order, so another order would give
            // another tree.
            bool nextStraddlerLow = true;
            for (const ScreenPolygon* p : work.list) {
                // Both comparisons are strict, so a box that merely touches the split counts as
                // lying across it.
                if (Component(p->boxMax, axis) < split) {
                    lowList.push_back(p);
                } else if (Component(p->boxMin, axis) > split) {
                    highList.push_back(p);
                } else {
                    (nextStraddlerLow ? lowList : highList).push_back(p);
                    nextStraddlerLow = !nextStraddlerLow;
                }
            }
            // With one side empty the other would hold the whole list again, and splitting it
            // would never end. Such a node becomes a leaf.
            if (!lowList.empty() && !highList.empty()) {
                // Polygons across the split make both children overlap it, so the split alone
                // cannot decide which child a query enters. The node keeps how far down the low
                // side and how far up the high side reach.
                float lowMin = split;
                for (const ScreenPolygon* p : lowList)
                    lowMin = std::min(lowMin, Component(p->boxMin, axis));
                float highMax = split;
                for (const ScreenPolygon* p : highList)
                    highMax = std::max(highMax, Component(p->boxMax, axis));
                node->isSplit = true;
                node->axis = axis;
                node->split = split;
                node->lowMin = lowMin;
                node->highMax = highMax;
                // The children are attached at once, so everything built so far can be reached
                // from the root if a later allocation throws.
                node->high = new SpaceTree();
                node->low = new SpaceTree();
                stack.push_back(Work{node->low, std::move(lowList)});
                stack.push_back(Work{node->high, std::move(highList)});
                continue;
            }
        }
        // Splitting only copied the pointers, so the work list is still whole here and the leaf
        // keeps its polygons in list order.
        node->polygons = std::move(work.list);
    }
}

// Every node's reach from its polygons or its children's reach, children first.
void SetReach(SpaceTree* root)
{
    // Each split node comes to the top twice. The first time its flag is set and its children are
    // put above it; the second time both are finished and their reach can be joined.
    std::vector<std::pair<SpaceTree*, bool>> stack;
    stack.push_back({root, false});
    while (!stack.empty()) {
        SpaceTree* node = stack.back().first;
        const bool childrenDone = stack.back().second;
        if (node->isSplit && !childrenDone && node->high != nullptr && node->low != nullptr) {
            // The flag must be set before the pushes, because afterwards the top of the stack is a
            // child.
            stack.back().second = true;
            stack.push_back({node->high, false});
            stack.push_back({node->low, false});
            continue;
        }
        stack.pop_back();
        // The reach grows from the values a new node starts with, and an empty leaf keeps them.
        Vec3 lo = node->reachMin, hi = node->reachMax;
        const ScreenPolygon* first = nullptr;
        auto widen = [&](const Vec3& a, const Vec3& b, const ScreenPolygon* p) {
            // A NaN bound is left out: its polygon meets no box.
            lo = Vec3{std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
            hi = Vec3{std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
            // The lowest address is the earliest polygon in the list. For a split node this takes
            // the earlier of the two children's first polygons, and an empty child, with null, is
            // passed over.
            if (p != nullptr && (first == nullptr || p < first))
                first = p;
        };
        if (node->isSplit) {
            for (const SpaceTree* child : {node->high, node->low})
                if (child != nullptr)
                    widen(child->reachMin, child->reachMax, child->firstPolygon);
        } else {
            for (const ScreenPolygon* p : node->polygons)
                widen(p->boxMin, p->boxMax, p);
        }
        node->reachMin = lo;
        node->reachMax = hi;
        node->firstPolygon = first;
    }
}


// The caller owns the returned root. An empty list gives a root that is an empty leaf.
SpaceTree* SlowBuildSpaceTree(const PolygonList& list)
{
    LeafPolygons all;
    all.reserve(size_t(list.count));
    for (int32_t i = 0; i < list.count; ++i)
        all.push_back(&list.polygons[i]);
    SpaceTree* root = new SpaceTree();
    // If a step throws, the root is still held by a plain pointer here, so it is deleted before
    // the exception goes on.
    try {
        BuildNode(root, std::move(all));
        SetReach(root);
    } catch (...) {
        delete root;
        throw;
    }
    return root;
}


}  // namespace reference_stages

namespace {

using namespace vector_test;

// Unlike ==, this tells -0.0 from 0.0 and accepts a NaN that has the same bits.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Shares every stage that can be shared while it lives.
struct AlwaysShared {
    AlwaysShared() { SetStageGateMode(kStageGatesAlwaysShare); }
    // The mode goes back to kStageGatesMeasured, not to whatever was set before, so these objects
    // should not be nested.
    ~AlwaysShared() { SetStageGateMode(kStageGatesMeasured); }
};

// Objects whose view faces and vertices are drawn at random from few values: equal depths, signed
// zeros, a NaN now and then, faces turned either way or of no area, some objects showing back faces.
// With zerosLeast, x and y are never below zero, so that the least of them is a signed zero and
// which object's zero comes first decides the bounds' bits.
VectorScene* RandomViewScene(std::mt19937& random, int objects, int faces, bool zerosLeast)
{
    // Two of the five values are zeros of opposite sign, so ties between them turn up often in the
    // bounds.
    static const float kZerosLeast[] = {-0.0f, 0.0f, 1.0f, 2.5f, 7.0f};
    static const float kValues[] = {-1.0f, -0.0f, 0.0f, 1.0f, 2.5f, -3.0f, 7.0f,
                                    std::numeric_limits<float>::quiet_NaN()};
    const auto value = [&] {
        // One draw in eight comes from the table, which makes each of its values, the NaN too, 1
        // in 64. The others are multiples of 0.25 from -250 to 250, which floats hold exactly.
        const uint32_t r = random() % 64;
        return r < 8 ? kValues[r] : float(int(random() % 2001) - 1000) * 0.25f;
    };
    VectorScene* scene = new VectorScene();
    for (int o = 0; o < objects; ++o) {
        const uint32_t flags = (random() % 3 == 0) ? kRenderBackFaces : 0u;
        // The one-triangle mesh only serves to make an object. View vertices and faces are added
        // directly below, so no transform is run and values can appear that a view would hardly
        // produce.
        SceneObject* object = MakeObject({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {Face(0, 1, 2)},
                                         Style(-2.0f, RgbColor{0, 0, 0}, -2.0f, RgbColor{0, 0, 0}, flags));
        const int32_t vertices = 3 + int32_t(random() % 40);
        for (int32_t v = 0; v < vertices; ++v) {
            if (zerosLeast)
                object->viewVertices.push_back(Vec3{kZerosLeast[random() % 5], kZerosLeast[random() % 5], value()});
            else
                object->viewVertices.push_back(Vec3{value(), value(), value()});
        }
        for (int f = 0; f < faces; ++f) {
            // Corners are drawn independently and may repeat, which gives the faces of no area.
            // They stay below the vertex count, as MakePolygon needs.
            MeshFace face = Face(int32_t(random() % uint32_t(vertices)), int32_t(random() % uint32_t(vertices)),
                                 int32_t(random() % uint32_t(vertices)), 0.0f, 0.0f, 0.0f,
                                 ColourWord(random()));
            // Kind 0 keeps the zero normal, 1 and 2 point clearly towards the viewer with z -0.5,
            // 3 points away, and 4 is nearly edge-on with z -0.0005, close to where the facing
            // test changes its answer.
            const uint32_t kind = random() % 5;
            if (kind != 0) {
                face.nx = float(int(random() % 21) - 10) * 0.1f;
                face.ny = float(int(random() % 21) - 10) * 0.1f;
                face.nz = kind < 3 ? -0.5f : (kind == 3 ? 0.5f : -0.0005f);
            }
            // The mask leaves the three edge bits, 7, and bit 10, 0x400, so faces arrive with
            // those bits set in varied combinations.
            face.edgeFlags = random() & 0x407u;
            object->viewFaces.push_back(face);
        }
        scene->AddObject(object);
    }
    return scene;
}

struct Built {
    PolygonList list;
    FaceBitSet bits;
    // Both start at zero, so a build that refuses must leave them alone on either side for the
    // comparison to hold.
    Vec2 screenMin{0, 0}, screenMax{0, 0};
    bool result = false;
};

void ExpectSameBuilt(const Built& e, const Built& a, const char* what)
{
    EXPECT_EQ(e.result, a.result) << what;
    // This has to be fatal: the byte comparison below takes its length from the expected count and
    // would read past a shorter actual list.
    ASSERT_EQ(e.list.count, a.list.count) << what;
    EXPECT_EQ(0, std::memcmp(e.list.polygons, a.list.polygons, size_t(e.list.count) * sizeof(ScreenPolygon))) << what;
    EXPECT_EQ(e.list.edgeFlagCount, a.list.edgeFlagCount) << what;
    // The capacity must match as well, so the polygons have to be added with the same growth as
    // the reference's single append.
    EXPECT_EQ(e.list.capacity, a.list.capacity) << what;
    EXPECT_TRUE(SameBits(e.list.minX, a.list.minX) && SameBits(e.list.minY, a.list.minY) &&
                SameBits(e.list.maxX, a.list.maxX) && SameBits(e.list.maxY, a.list.maxY))
        << what;
    EXPECT_TRUE(SameBits(e.screenMin.x, a.screenMin.x) && SameBits(e.screenMin.y, a.screenMin.y) &&
                SameBits(e.screenMax.x, a.screenMax.x) && SameBits(e.screenMax.y, a.screenMax.y))
        << what;
    // Fatal for the same reason, as the number of words compared comes from the expected set.
    ASSERT_EQ(e.bits.bitCount, a.bits.bitCount) << what;
    EXPECT_EQ(0, std::memcmp(e.bits.words, a.bits.words, size_t(e.bits.wordsInUse) * sizeof(uint32_t))) << what;
}

// The trees node by node, the walk's order: splits, bounds and reach to the bit, leaves' polygons.
void ExpectSameTree(const SpaceTree* e, const SpaceTree* a)
{
    // Both trees are walked in step, each entry pairing the nodes at the same place, and the
    // explicit stack copes with deep trees.
    std::vector<std::pair<const SpaceTree*, const SpaceTree*>> stack{{e, a}};
    int32_t nodes = 0;
    while (!stack.empty()) {
        const SpaceTree* x = stack.back().first;
        const SpaceTree* y = stack.back().second;
        stack.pop_back();
        // Null must stand opposite null. The assertion ends the comparison before a node on one
        // side only could be read.
        ASSERT_EQ(x == nullptr, y == nullptr);
        if (x == nullptr)
            continue;
        ++nodes;
        ASSERT_EQ(x->isSplit, y->isSplit) << "node " << nodes;
        EXPECT_EQ(x->axis, y->axis);
        EXPECT_TRUE(SameBits(x->split, y->split) && SameBits(x->lowMin, y->lowMin) &&
                    SameBits(x->highMax, y->highMax))
            << "node " << nodes;
        EXPECT_EQ(0, std::memcmp(&x->reachMin, &y->reachMin, sizeof(Vec3))) << "node " << nodes;
        EXPECT_EQ(0, std::memcmp(&x->reachMax, &y->reachMax, sizeof(Vec3))) << "node " << nodes;
        EXPECT_EQ(x->firstPolygon, y->firstPolygon) << "node " << nodes;
        // The lists hold addresses, so equality means the same polygons of the same list in the
        // same order.
        ASSERT_TRUE(x->polygons == y->polygons) << "node " << nodes;
        // A leaf's boxes are its polygons' own, bit for bit and in their order.
        ASSERT_EQ(y->polygons.size(), y->boxes.size()) << "node " << nodes;
        for (size_t k = 0; k < y->boxes.size(); ++k) {
            EXPECT_EQ(0, std::memcmp(&y->boxes[k].boxMin, &y->polygons[k]->boxMin, sizeof(Vec3))) << "node " << nodes;
            EXPECT_EQ(0, std::memcmp(&y->boxes[k].boxMax, &y->polygons[k]->boxMax, sizeof(Vec3))) << "node " << nodes;
        }
        // Leaves push their children too; these pairs of nulls are dropped at the top of the loop.
        // The low child, pushed last, is compared first.
        stack.push_back({x->high, y->high});
        stack.push_back({x->low, y->low});
    }
}

}  // namespace

TEST(SharedStagesReference, PolygonsBitsAndBoundsAreTheReferencesAloneAndShared)
{
    std::mt19937 random(20261216u);
    PassCrew crew(3);
    // The cases cover an empty scene and an object without faces, 70 objects to pass the check at
    // every 64th object, and counts above 256 to pass the one within an object. All draw from one
    // generator, so changing their order changes the scenes.
    const struct {
        int objects, faces;
        bool zerosLeast;
    } cases[] = {
        {0, 0, false},  {1, 0, false},  {1, 1, false},     {2, 300, false}, {5, 1000, false},
        {9, 2000, false}, {70, 64, false}, {3, 5000, false}, {4, 50, true},  {6, 1500, true},
    };
    for (const auto& c : cases) {
        std::unique_ptr<VectorScene> scene(RandomViewScene(random, c.objects, c.faces, c.zerosLeast));
        // A list with a seal count refuses new polygons. The second round therefore checks that
        // the bits and bounds left behind by a refused build agree too.
        for (bool sealed : {false, true}) {
            Built expected;
            ProgressState progress;
            expected.list.sealCount = sealed ? 1 : 0;
            expected.result = reference_stages::SlowBuildScreenPolygons(*scene, expected.list, expected.bits, progress,
                                                                        &expected.screenMin, &expected.screenMax);
            // The cast gives both entries one pointer type, without which the braced list would
            // have no element type.
            for (PassCrew* helpers : {static_cast<PassCrew*>(nullptr), &crew}) {
                // The gate is opened in both rounds, so the run without helpers shows that the
                // mode alone changes nothing.
                AlwaysShared shared;
                Built actual;
                actual.list.sealCount = sealed ? 1 : 0;
                actual.result = BuildScreenPolygons(*scene, actual.list, actual.bits, progress, &actual.screenMin,
                                                    &actual.screenMax, helpers);
                ExpectSameBuilt(expected, actual, helpers ? "shared" : "alone");
            }
        }
    }
}

TEST(SharedStagesReference, TreesAreTheReferenceAloneAndShared)
{
    std::mt19937 random(7u);
    PassCrew crew(3);
    // Around the sizes at which the tree is split, shared out, or built whole by one share.
    const int sizes[] = {0, 1, 20, 21, 511, 512, 513, 2047, 2048, 2049, 6000};
    for (int n : sizes) {
        // Centres on a coarse grid: many ties in the median; a few NaN corners.
        std::vector<ScreenPolygon> polygons;
        for (int i = 0; i < n; ++i) {
            const float x = float(random() % 200), y = float(random() % 120), z = float(random() % 50);
            const float s = 1.0f + float(random() % 8);
            ScreenPolygon p = Polygon(Vec3{x, y, z}, Vec3{x + s, y, z + 1}, Vec3{x, y + s, z + 2});
            // Only the box bound becomes NaN. The centre stays a number, so the median is found as
            // usual and the NaN is met when the list is divided and when the reach is joined.
            if (random() % 97 == 0)
                p.boxMax.x = std::numeric_limits<float>::quiet_NaN();
            polygons.push_back(p);
        }
        PolygonList list;
        ASSERT_TRUE(list.Append(polygons.data(), n));
        // All three trees are built over this one array, so it is sorted once, before the first of
        // them.
        list.SortByDepth();
        std::unique_ptr<SpaceTree> expected(reference_stages::SlowBuildSpaceTree(list));
        std::unique_ptr<SpaceTree> alone(BuildSpaceTree(list));
        ExpectSameTree(expected.get(), alone.get());
        // Declared only now so that the tree without helpers was built in the ordinary mode. It
        // lasts until the end of this round of the loop.
        AlwaysShared shared;
        std::unique_ptr<SpaceTree> withHelpers(BuildSpaceTree(list, &crew));
        ExpectSameTree(expected.get(), withHelpers.get());
    }
}
