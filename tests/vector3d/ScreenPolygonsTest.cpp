// Screen polygons from transformed objects, the depth sort, the spatial index and its queries.
#include "VectorTestSupport.h"
#include "vector3d/ObjectTransform.h"
#include "vector3d/ScreenPolygonBuilder.h"
#include "vector3d/SpaceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

using namespace vector_test;

namespace {

// Follows polygons from scene objects to the spatial index and its queries. Build transforms the
// scene's objects with FlatView and then calls BuildScreenPolygons, in that order because the
// builder works on view vertices and faces; Built holds what comes out. The index tests need no
// scene and put hand-made triangles into a PolygonList with Fill. A SpaceTree points into that
// list's array, so the list must outlive the tree and must not be sorted or grown after the build.
// ReferenceWalk gives the leaves and the order that the box queries are held to.
struct Built {
    PolygonList list;
    FaceBitSet bits;
    ProgressState progress;
    Vec2 screenMin{0, 0}, screenMax{0, 0};
};

// The function returns void because a fatal assertion needs that. Such an assertion leaves this
// function alone, so the calling test still runs on after a failed build.
void Build(VectorScene& scene, Built& out)
{
    for (ObjectNode* n = scene.objects; n != nullptr; n = n->next)
        TransformObject(*n->object, FlatView());
    ASSERT_TRUE(BuildScreenPolygons(scene, out.list, out.bits, out.progress, &out.screenMin, &out.screenMax));
}

// The two windings come with opposite normals, z -1 for clockwise and +1 otherwise; a face with a
// negative normal z is turned towards the viewer.
SceneObject* Triangle(float z, ColourWord colour, bool clockwise = true, uint32_t flags = 0)
{
    const std::vector<Vec3> v = {{0, 0, z}, {0, 10, z}, {10, 0, z}};
    return MakeObject(v, {clockwise ? Face(0, 1, 2, 0, 0, -1, colour) : Face(0, 2, 1, 0, 0, 1, colour)},
                      Style(-2, RgbColor{0, 0, 0}, -2, RgbColor{0, 0, 0}, flags));
}

TEST(ScreenPolygonBuilderTest, SortsNearestFirstWhateverTheObjectOrder)
{
    for (int order = 0; order < 2; ++order) {
        VectorScene scene;
        // The first pass adds the far triangle first, the second pass the near one. Each colour
        // equals its depth after the view, 3 + 2 = 5 and 8 + 2 = 10, so it shows which triangle
        // landed where.
        scene.AddObject(Triangle(order == 0 ? 8.0f : 3.0f, order == 0 ? 10u : 5u));
        scene.AddObject(Triangle(order == 0 ? 3.0f : 8.0f, order == 0 ? 5u : 10u));
        Built b;
        Build(scene, b);
        ASSERT_EQ(2, b.list.count);
        EXPECT_EQ(5.0f, b.list.polygons[0].boxMin.z);  // depth 3 + 2
        EXPECT_EQ(5u, b.list.polygons[0].colour);
        EXPECT_EQ(10.0f, b.list.polygons[1].boxMin.z);
        EXPECT_EQ(0.0f, b.screenMin.x);
        EXPECT_EQ(10.0f, b.screenMax.y);
        EXPECT_EQ(100, b.progress.Get(kSlotPolygons));
    }
}

TEST(ScreenPolygonBuilderTest, BackFacesAreSkippedOrTurnedRound)
{
    VectorScene scene;
    scene.AddObject(Triangle(5, 1, false, kRenderBackFaces));  // chain position 2
    scene.AddObject(Triangle(5, 2, false, 0));                 // chain position 1: skipped
    scene.AddObject(Triangle(5, 3, true, 0));                  // chain position 0
    Built b;
    Build(scene, b);
    ASSERT_EQ(2, b.list.count);
    // One bit per view face, objects in chain order.
    EXPECT_EQ(3, b.bits.bitCount);
    // Bit 0 belongs to the object added last, colour 3, and bit 2 to the one added first. The
    // skipped face in between keeps its place with a clear bit.
    EXPECT_TRUE(b.bits.Test(0));
    EXPECT_FALSE(b.bits.Test(1));
    EXPECT_TRUE(b.bits.Test(2));
    // Both polygons lie at the same depth, so the turned one is found by its colour and not by its
    // position.
    const ScreenPolygon* turned = b.list.polygons[0].colour == 1 ? &b.list.polygons[0] : &b.list.polygons[1];
    // Corners 1 and 2 exchanged, normal negated, facing flag toggled on.
    EXPECT_EQ(10.0f, turned->p1.y);
    // The anticlockwise face had (10, 0) as corner 1 and (0, 10) as corner 2; after the exchange
    // they stand the other way round.
    EXPECT_EQ(10.0f, turned->p2.x);
    EXPECT_LT(turned->normal.z, 0.0f);
    // The face had no flags of its own, so the toggled one is the whole value.
    EXPECT_EQ(kFacingFlag, turned->polygonFlags);
    // The total counts the three edge bits alone, so the facing flag adds nothing to it.
    EXPECT_EQ(0, b.list.edgeFlagCount);
}

TEST(ScreenPolygonBuilderTest, NoObjectsLeaveTheBoundsOpen)
{
    VectorScene scene;
    Built b;
    Build(scene, b);
    EXPECT_EQ(0, b.list.count);
    // The starting bounds lie the wrong way round, minimum above maximum, so that the first point
    // would replace both. With no polygon they stay like that.
    EXPECT_EQ(1e10f, b.screenMin.x);
    EXPECT_EQ(-1e10f, b.screenMax.y);
}

// Small triangles centred at (x, 0), boxes x - 1 .. x + 1.
ScreenPolygon Small(float x) { return Polygon(Vec3{x - 1, -1, 0}, Vec3{x, 2, 0}, Vec3{x + 1, -1, 0}); }

// Clearing first lets a list be refilled. The tree and the checks use the addresses of the list's
// own copies, not those of the vector passed in.
void Fill(PolygonList& list, const std::vector<ScreenPolygon>& polygons)
{
    list.Clear();
    list.Append(polygons.data(), int32_t(polygons.size()));
}

TEST(SpaceTreeTest, SplitsOnlyBeyondTwentyPolygonsWithSpreadCentres)
{
    // Twenty polygons still fit in one leaf and 21 do not. Thirty with equal centres stay together
    // too, since no split could separate them.
    const struct {
        int count;
        float step;
        bool split;
    } cases[] = {{20, 10, false}, {21, 10, true}, {30, 0, false}};
    for (const auto& c : cases) {
        std::vector<ScreenPolygon> p;
        for (int i = 0; i < c.count; ++i)
            p.push_back(Small(float(i) * c.step));
        PolygonList list;
        Fill(list, p);
        std::unique_ptr<SpaceTree> tree(BuildSpaceTree(list));
        EXPECT_EQ(c.split, tree->isSplit) << c.count;
        if (c.split) {
            EXPECT_EQ(1, tree->axis);
            EXPECT_EQ(105.0f, tree->split);  // between the 11th and 12th centre, 100 and 110
            // The box at centre 100 ends at 101 and the one at 110 begins at 109, so nothing
            // straddles 105 and the lists take 11 and 10.
            EXPECT_EQ(11u, tree->low->polygons.size());
            EXPECT_EQ(10u, tree->high->polygons.size());
        } else {
            EXPECT_EQ(size_t(c.count), tree->polygons.size());
        }
    }
    PolygonList empty;
    // An empty list still gives a root, a leaf without polygons, rather than null.
    std::unique_ptr<SpaceTree> none(BuildSpaceTree(empty));
    EXPECT_FALSE(none->isSplit);
    EXPECT_TRUE(none->polygons.empty());
}

TEST(SpaceTreeTest, StraddlersGoLowHighLowAndQueriesSkipFarChildren)
{
    // 21 small triangles at x = 0, 10 .. 200 and three wide ones centred at 105 that straddle the
    // split there.
    const ScreenPolygon wide = Polygon(Vec3{0, -1, 0}, Vec3{105, 2, 0}, Vec3{210, -1, 0});
    std::vector<ScreenPolygon> p;
    for (int i = 0; i <= 20; ++i) {
        p.push_back(Small(float(i) * 10));
        // The wide triangles follow small ones 5, 12 and 20 in the list and so get the indices 6,
        // 14 and 23.
        if (i == 5 || i == 12 || i == 20)
            p.push_back(wide);
    }
    PolygonList list;
    Fill(list, p);
    std::unique_ptr<SpaceTree> tree(BuildSpaceTree(list));
    ASSERT_TRUE(tree->isSplit);
    // Of the 24 centres, 11 lie below 105, three at 105 and 10 above. The two middle values are
    // the 12th and 13th, both 105, so their mean is 105 as well.
    EXPECT_EQ(105.0f, tree->split);
    EXPECT_EQ(-1.0f, tree->lowMin);
    // The second wide triangle went high, so the high side reaches 210 and not just the 201 of the
    // last small one.
    EXPECT_EQ(210.0f, tree->highMax);
    const ScreenPolygon* first = &list.polygons[6];
    const ScreenPolygon* second = &list.polygons[14];
    const ScreenPolygon* third = &list.polygons[23];
    auto holds = [](const SpaceTree* leaf, const ScreenPolygon* q) {
        for (const ScreenPolygon* r : leaf->polygons)
            if (r == q)
                return true;
        return false;
    };
    EXPECT_TRUE(holds(tree->low, first));
    EXPECT_TRUE(holds(tree->high, second));
    EXPECT_TRUE(holds(tree->low, third));
    // Eleven small triangles and two straddlers make 13; the high leaf holds the other ten small
    // ones and one straddler, 11 in all.
    EXPECT_EQ(13u, tree->low->polygons.size());
    // Leaf lists keep the list order.
    EXPECT_EQ(&list.polygons[0], tree->low->polygons[0]);

    struct Visits {
        std::vector<size_t> sizes;
        bool stop = false;
    };
    // The visitor's return value steers the walk: true goes on to the next leaf, false ends the
    // query.
    auto visitor = [](void* c, Vec3&, Vec3&, const LeafPolygons& leaf) {
        Visits& v = *static_cast<Visits*>(c);
        v.sizes.push_back(leaf.size());
        return !v.stop;
    };
    const struct {
        float x0, x1;
        std::vector<size_t> sizes;
    } queries[] = {
        {210, 300, {13}},      // at or above highMax: the high child is skipped
        {-50, -1, {11}},       // at or below lowMin: the low child is skipped
        {50, 60, {11, 13}},    // both, the high child first
    };
    // The comparisons are strict: 210 < highMax 210 fails and drops the high child, and -1 >
    // lowMin -1 fails and drops the low one. The box 50 to 60 lies wholly below the split yet
    // enters both, because a straddler in the high leaf reaches down to 0.
    for (const auto& q : queries) {
        Visits v;
        Vec3 lo{q.x0, -5, -5}, hi{q.x1, 5, 5};
        EXPECT_TRUE(QueryBox(tree.get(), &v, lo, hi, visitor));
        EXPECT_EQ(q.sizes, v.sizes) << q.x0;
    }
    Visits stopping;
    stopping.stop = true;
    Vec3 lo{50, -5, -5}, hi{60, 5, 5};
    // QueryBox hands the visitor's false back to its caller, and the low child, next in turn, is
    // not visited.
    EXPECT_FALSE(QueryBox(tree.get(), &stopping, lo, hi, visitor));
    EXPECT_EQ(1u, stopping.sizes.size());
}

TEST(PointInPolygonTest, InsideOnTheEdgeAndJustOutside)
{
    const ScreenPolygon t = Polygon(Vec3{0, 0, 0}, Vec3{0, 10, 0}, Vec3{10, 0, 0});
    // The point 0.0005 outside the left edge still counts as inside and the one 0.01 outside does
    // not, so the test allows a small tolerance. (6, 6) lies beyond the slanted edge, where x + y
    // = 10.
    const struct {
        float x, y;
        bool inside;
    } cases[] = {{2, 2, true}, {0, 5, true}, {-0.0005f, 5, true}, {-0.01f, 5, false}, {6, 6, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.inside, PointInPolygon(t, c.x, c.y)) << c.x << "," << c.y;
}

}  // namespace

namespace {

// The queries as a recursive walk over the nodes would go: a node is entered when its parent's
// split lets the box in and, for the meeting walk, when its reach meets the box; the high child
// first.
struct ReferenceWalk {
    bool meeting = false;
    bool bothDepths = false;
    bool depths = true;  // false: the reach is tested in x and y alone
    // Polygons are ordered by address in the list's array. A subtree whose first polygon does not
    // come before this one has nothing to offer and is left out; null switches the test off.
    const ScreenPolygon* before = nullptr;
    // The walk stops once this many leaves have been seen.
    int limit = 0;
    std::vector<const SpaceTree*> seen;

    bool Visit(const SpaceTree* n, Vec3& lo, Vec3& hi)
    {
        if (meeting) {
            // Touching counts as meeting, since the comparisons include equality. A NaN in the box
            // makes its comparison false, so such a node is not entered. The far side of the reach
            // is tested against lo.z only when bothDepths is set.
            const bool meets = n->reachMin.x <= hi.x && n->reachMin.y <= hi.y && (!depths || n->reachMin.z <= hi.z) &&
                               n->reachMax.x >= lo.x && n->reachMax.y >= lo.y && (!bothDepths || n->reachMax.z >= lo.z);
            if (!meets || n->firstPolygon == nullptr || (before != nullptr && n->firstPolygon >= before))
                return true;
        }
        if (!n->isSplit) {
            seen.push_back(n);
            // The leaf pulls the far side of the box nearer, and nodes visited later are tested
            // against the shortened box. This line and the limit must match RecordLeaf exactly, or
            // the two walks part.
            hi.z = std::min(hi.z, n->reachMin.z + 1.0f);
            return int(seen.size()) < limit;
        }
        const float a = n->axis == 1 ? lo.x : lo.y;
        const float b = n->axis == 1 ? hi.x : hi.y;
        // Both sides are decided before the high child is entered. A NaN side fails its comparison
        // and shuts out that child.
        const bool high = a < n->highMax;
        const bool low = b > n->lowMin;
        if (high && !Visit(n->high, lo, hi))
            return false;
        return !low || Visit(n->low, lo, hi);
    }
};

struct Recorder {
    int limit;
    std::vector<const SpaceTree*> seen;
};

// Shortening hi through the reference changes the query's own box while it is running, which
// checks that the query reads the current value and not a copy taken at the start.
bool RecordLeaf(void* c, Vec3&, Vec3& hi, const SpaceTree& leaf)
{
    Recorder& r = *static_cast<Recorder*>(c);
    r.seen.push_back(&leaf);
    hi.z = std::min(hi.z, leaf.reachMin.z + 1.0f);
    return int(r.seen.size()) < r.limit;
}

}  // namespace

TEST(SpaceTreeTest, QueriesVisitTheLeavesOfARecursiveWalkInItsOrder)
{
    // Several levels of splits on whole-number boxes, so that query sides fall exactly on split
    // bounds, and a polygon with a NaN corner.
    std::mt19937 random(7);
    std::vector<ScreenPolygon> p;
    for (int i = 0; i < 700; ++i) {
        const float x = float(random() % 200), y = float(random() % 120), z = float(random() % 50);
        const float w = float(1 + random() % 12), h = float(1 + random() % 12);
        p.push_back(Polygon(Vec3{x, y, z}, Vec3{x + w, y + h, z + 2}, Vec3{x + w, y, z + 1}));
    }
    // The box was worked out when the polygon was made, so its bound has to be set to NaN along
    // with the corner.
    p[300].p1.x = std::nanf("");
    p[300].boxMax.x = std::nanf("");
    PolygonList list;
    Fill(list, p);
    // Sorting must come before the build: the nodes keep addresses into this array, and their
    // order is to be the depth order.
    list.SortByDepth();
    std::unique_ptr<SpaceTree> tree(BuildSpaceTree(list));
    // The loop below reads children of these nodes, so the tree has to be at least this deep.
    ASSERT_TRUE(tree->isSplit && tree->high->isSplit && tree->low->low->isSplit);

    std::vector<float> sides;  // split bounds of the upper nodes, and others
    for (const SpaceTree* n : {tree.get(), tree->high, tree->low, tree->low->low, tree->high->high})
        sides.insert(sides.end(), {n->lowMin, n->highMax, n->split});
    for (int i = 0; i < 6; ++i)
        sides.push_back(float(random() % 220));
    int compared = 0;
    for (int q = 0; q < 400; ++q) {
        Vec3 lo{sides[random() % sides.size()], sides[random() % sides.size()], float(random() % 50)};
        // A side can have length zero, since the random part starts at 0; with lo taken from the
        // split bounds, both ends then fall on one.
        Vec3 hi{lo.x + float(random() % 60), lo.y + float(random() % 60), lo.z + float(random() % 30)};
        if (q % 50 == 0)
            hi.y = std::nanf("");
        // QueryBox, QueryBoxMeeting with one depth, both and a polygon to come before, QueryBoxAcross.
        for (int kind = 0; kind < 5; ++kind) {
            ReferenceWalk reference;
            reference.meeting = kind > 0;
            reference.bothDepths = kind == 2;
            reference.depths = kind != 4;
            reference.before = kind == 3 ? &list.polygons[random() % 700] : nullptr;
            // Every third query stops after three leaves, to test the early end. The limit of 1000
            // is out of reach, as 700 polygons cannot fill more than 700 leaves.
            reference.limit = q % 3 == 0 ? 3 : 1000;
            // Each walk gets its own copy, because the visitors shorten the box they are given.
            Vec3 refLo = lo, refHi = hi;
            const bool referenceWent = reference.Visit(tree.get(), refLo, refHi);
            Recorder recorder{reference.limit, {}};
            Vec3 qLo = lo, qHi = hi;
            const bool went = kind == 0   ? QueryBox(tree.get(), &recorder, qLo, qHi, RecordLeaf)
                              : kind == 4 ? QueryBoxAcross(tree.get(), &recorder, qLo, qHi, RecordLeaf)
                                          : QueryBoxMeeting(tree.get(), &recorder, qLo, qHi, RecordLeaf,
                                                            reference.bothDepths, reference.before);
            ASSERT_EQ(referenceWent, went) << q << " " << kind;
            ASSERT_EQ(reference.seen, recorder.seen) << q << " " << kind;
            EXPECT_EQ(refHi.z, qHi.z);
            compared += int(recorder.seen.size());
        }
    }
    // This guards against agreement on nothing: 400 queries of five kinds make 2000 walks, which
    // must see more than one leaf each on average.
    EXPECT_GT(compared, 2000);
}
