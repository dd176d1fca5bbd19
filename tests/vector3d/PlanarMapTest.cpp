// Cutting the frame into cells along inserted segments, colouring, merging and drawing the cells.
#include "VectorTestSupport.h"
#include "vector3d/FillCells.h"
#include "vector3d/PlanarMap.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vector_test;

namespace {

// Checks a planar map on its own and then as the source of a drawing. The early tests insert
// segments or strokes into a freshly laid frame and compare the node tree and cell outlines with
// exact numbers. The later ones also build a space tree of polygons and pass the map through
// colouring, and some go on to merging, dropping uncoloured cells and drawing, in that order. The
// map carries the state from step to step: colouring sets each cell's owner, and the fills that
// reach a recording device show what was left to draw.
struct V {
    float x, y;
    // The split node on whose line the edge leaving this vertex lies. In the cut frame the vertex
    // (4000, 0) of the upper cell carries 4, the cutting segment, because its next edge runs back
    // along y = 0.
    int32_t node;
};

std::vector<V> Vertices(const MapCell& cell)
{
    std::vector<V> out;
    for (int32_t i = 0; i < cell.vertices.count; ++i)
        out.push_back(V{cell.vertices[i].x, cell.vertices[i].y, cell.vertices[i].node});
    return out;
}

// The order and the starting vertex count too, so the same outline begun at another corner fails.
// Coordinates are compared exactly, without a tolerance.
void ExpectVertices(const std::vector<V>& expected, const MapCell& cell)
{
    const std::vector<V> actual = Vertices(cell);
    // Stops this helper before the loop could index past the shorter list; the calling test still
    // goes on.
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].x, actual[i].x) << i;
        EXPECT_EQ(expected[i].y, actual[i].y) << i;
        EXPECT_EQ(expected[i].node, actual[i].node) << i;
    }
}

TEST(PlanarMapTest, TheFrameIsFourSplitNodesAndOneCell)
{
    PlanarMap map;
    LayFrame(map);
    // Four split nodes, one per side, and the leaf that holds the cell.
    ASSERT_EQ(5, map.nodes.count);
    ASSERT_EQ(1, map.cells.count);
    EXPECT_EQ(4u, map.corners.size());
    const MapNode& top = map.nodes[0];
    EXPECT_TRUE(top.isSplit);
    EXPECT_EQ(-4000.0f, top.ax);
    EXPECT_EQ(2500.0f, top.ay);
    EXPECT_EQ(4000.0f, top.bx);
    // Nothing lies beyond the frame, so the outside link is -1, while the inside link leads on to
    // the next side's node.
    EXPECT_EQ(-1, top.outside);
    EXPECT_EQ(1, top.inside);
    EXPECT_EQ(1, top.segmentId);
    EXPECT_EQ(4, map.nodes[3].segmentId);
    EXPECT_FALSE(map.nodes[4].isSplit);
    EXPECT_EQ(0, map.nodes[4].cell);
    EXPECT_EQ(5, map.nextSegmentId);
    ExpectVertices({{-4000, 2500, 0}, {4000, 2500, 1}, {4000, -2500, 2}, {-4000, -2500, 3}}, map.cells[0]);
}

TEST(PlanarMapTest, OneShortSegmentCutsTheWholeFrameAlongItsLine)
{
    PlanarMap map;
    LayFrame(map);
    // The caller hands out the segment's number, so the counter is advanced here: this cut gets 5,
    // the frame having used 1 to 4.
    InsertSegment(map, Vec2{-100, 0}, Vec2{100, 0}, 0, map.nextSegmentId++);
    ASSERT_EQ(3, map.cells.count);
    EXPECT_EQ(0, map.cells[0].vertices.count);  // the old cell stays, empty
    // Above the line (outside, on the left of the segment's direction), then below it.
    ExpectVertices({{-4000, 2500, 0}, {4000, 2500, 1}, {4000, 0, 4}, {-4000, 0, 3}}, map.cells[1]);
    ExpectVertices({{4000, 0, 1}, {4000, -2500, 2}, {-4000, -2500, 3}, {-4000, 0, 4}}, map.cells[2]);
    // The leaf at index 4 has itself become the split, so links to it stay valid; its two new
    // leaves are appended as nodes 5 and 6.
    const MapNode& split = map.nodes[4];
    EXPECT_TRUE(split.isSplit);
    EXPECT_EQ(-100.0f, split.ax);
    EXPECT_EQ(100.0f, split.bx);
    EXPECT_EQ(5, split.segmentId);
    EXPECT_EQ(5, split.outside);
    EXPECT_EQ(6, split.inside);
    EXPECT_EQ(1, map.nodes[5].cell);
    EXPECT_EQ(2, map.nodes[6].cell);
}

TEST(PlanarMapTest, SegmentsOutsideTheFrameOrTooShortCutNothing)
{
    PlanarMap map;
    LayFrame(map);
    // Above the frame's top at 2500. The number 99 is given directly and leaves the counter at 5,
    // which the check for 6 below relies on.
    InsertSegment(map, Vec2{-100, 3000}, Vec2{100, 3000}, 0, 99);
    EXPECT_EQ(1, map.cells.count);
    EXPECT_EQ(5, map.nodes.count);

    // A point 0.0005 from the previous one in x and y is skipped; the next point is measured from
    // the earlier one.
    StrokeList outlines, intersections;
    Stroke* s = new Stroke();
    s->AppendPoint(Vec3{0, 0, 0});
    s->AppendPoint(Vec3{0.0005f, 0.0005f, 0});
    s->AppendPoint(Vec3{50, 10, 0});
    outlines.Adopt(s);
    ProgressState progress;
    ASSERT_TRUE(InsertStrokes(map, outlines, intersections, progress));
    // One number used, 5, so the three points made a single segment, from (0, 0) to (50, 10).
    EXPECT_EQ(6, map.nextSegmentId);
    EXPECT_EQ(0.0f, map.nodes[4].ax);
    EXPECT_EQ(50.0f, map.nodes[4].bx);
    EXPECT_EQ(100, progress.Get(kSlotMapSegments));
}

TEST(PlanarMapTest, NodeEndsCloseToACrossingSegmentSnapOntoIt)
{
    const struct {
        Vec2 p;
        float ax, ay, bx, by;
    } cases[] = {
        {{-100, 0.00005f}, -100, 0.00005f, 100, 0},  // A at squared distance 2.5e-9: moved
        {{100, 0.0002f}, -100, 0, 100, 0.0002f},     // B at squared 4e-8: moved (its limit is 1e-7)
        {{-100, 0.0002f}, -100, 0, 100, 0},          // A at squared 4e-8: kept
    };
    for (const auto& c : cases) {
        PlanarMap map;
        LayFrame(map);
        InsertSegment(map, Vec2{-100, 0}, Vec2{100, 0}, 0, map.nextSegmentId++);
        // Starts at or very near one end of the first segment and runs down to y = -50. What is
        // checked afterwards is the first segment's node, which the later insertion may have
        // moved.
        InsertSegment(map, c.p, Vec2{c.p.x, -50}, 0, map.nextSegmentId++);
        const MapNode& n = map.nodes[4];
        EXPECT_EQ(c.ax, n.ax) << c.p.x << "," << c.p.y;
        EXPECT_EQ(c.ay, n.ay);
        EXPECT_EQ(c.bx, n.bx);
        EXPECT_EQ(c.by, n.by);
    }
}

struct Coloured {
    // Declared before the tree, so it is destroyed after it.
    PolygonList list;
    std::unique_ptr<SpaceTree> tree;
    ProgressState progress;
    void Set(const std::vector<ScreenPolygon>& polygons)
    {
        // Appends to what the list already holds, so a fresh object is used for each case.
        list.Append(polygons.data(), int32_t(polygons.size()));
        tree.reset(BuildSpaceTree(list));
    }
};

TEST(FillCellsTest, TheBareFrameTakesThePolygonUnderItsCentreOrIsDropped)
{
    const ScreenPolygon atCentre = Polygon(Vec3{-10, -10, 5}, Vec3{0, 10, 5}, Vec3{10, -10, 5}, 7);
    // Inside the frame but clear of its centre (0, 0), since x starts at 100. The cell therefore
    // stays without an owner and nothing is filled.
    const ScreenPolygon aside = Polygon(Vec3{100, -10, 5}, Vec3{110, 10, 5}, Vec3{120, -10, 5}, 7);
    const struct {
        ScreenPolygon polygon;
        ColourWord owner;
        size_t fills;
    } cases[] = {{atCentre, 7, 1}, {aside, kNoColourOwner, 0}};
    for (const auto& c : cases) {
        PlanarMap map;
        LayFrame(map);
        Coloured index;
        index.Set({c.polygon});
        ASSERT_TRUE(ColourCells(map, index.tree.get(), index.progress));
        EXPECT_EQ(c.owner, map.cells[0].owner);
        ASSERT_TRUE(MergeCells(map, index.progress));
        DropUncoloured(map);
        RecordingDevice device;
        DrawCells(map, false, device);
        EXPECT_EQ(c.fills, device.fills.size());
    }
}

TEST(FillCellsTest, TheNearestSurfaceUnderTheCentreOwnsTheCell)
{
    // A smaller z is nearer: at the centre, 4 wins over 6.
    const ScreenPolygon behind = Polygon(Vec3{-10, -10, 6}, Vec3{0, 10, 6}, Vec3{10, -10, 6}, 1);
    const ScreenPolygon inFront = Polygon(Vec3{-10, -10, 4}, Vec3{0, 10, 4}, Vec3{10, -10, 4}, 2);
    const ScreenPolygon alsoBehind = Polygon(Vec3{-20, -10, 6}, Vec3{0, 20, 6}, Vec3{20, -10, 6}, 3);
    // Seen edge-on along y = 0: its depth at the centre is the mean of its corners, 5.
    const ScreenPolygon edgeOn = Polygon(Vec3{-100, 0, 0}, Vec3{100, 0, 0}, Vec3{0, 0, 15}, 4);
    // Its box ends exactly at the centre: it is still tested.
    const ScreenPolygon boxEdge = Polygon(Vec3{0, -10, 3}, Vec3{0, 10, 3}, Vec3{20, 0, 3}, 5);
    const struct {
        std::vector<ScreenPolygon> polygons;
        ColourWord owner;
    } cases[] = {
        {{behind, inFront}, 2},
        {{behind, alsoBehind}, 1},  // equal depths: the one found first keeps the cell
        {{behind, edgeOn}, 4},
        {{behind, boxEdge}, 5},
    };
    for (const auto& c : cases) {
        PlanarMap map;
        LayFrame(map);
        Coloured index;
        index.Set(c.polygons);
        ASSERT_TRUE(ColourCells(map, index.tree.get(), index.progress));
        EXPECT_EQ(c.owner, map.cells[0].owner);
    }
}

TEST(FillCellsTest, EqualNeighboursMergeAndUnequalOnesStayApart)
{
    // Covers both cell centres, (0, 1250) and (0, -1250), but not the frame's upper corners. A
    // cell is coloured whole from its centre, so both halves still get owner 9.
    const ScreenPolygon whole = Polygon(Vec3{-5000, -5000, 5}, Vec3{0, 5000, 5}, Vec3{5000, -5000, 5}, 9);
    // Holds only the upper cell's centre, as the next one holds only the lower cell's, so the two
    // owners differ and the cut remains.
    const ScreenPolygon upper = Polygon(Vec3{-100, 1000, 5}, Vec3{0, 2000, 5}, Vec3{100, 1000, 5}, 1);
    const ScreenPolygon lower = Polygon(Vec3{-100, -2000, 5}, Vec3{0, -1000, 5}, Vec3{100, -2000, 5}, 2);
    const struct {
        std::vector<ScreenPolygon> polygons;
        size_t fills;
    } cases[] = {{{whole}, 1}, {{upper, lower}, 2}};
    for (const auto& c : cases) {
        PlanarMap map;
        LayFrame(map);
        InsertSegment(map, Vec2{-100, 0}, Vec2{100, 0}, 0, map.nextSegmentId++);
        Coloured index;
        index.Set(c.polygons);
        ASSERT_TRUE(ColourCells(map, index.tree.get(), index.progress));
        ASSERT_TRUE(MergeCells(map, index.progress));
        DropUncoloured(map);
        RecordingDevice device;
        DrawCells(map, false, device);
        ASSERT_EQ(c.fills, device.fills.size());
        if (c.fills == 1) {
            // The joined cell is the frame again: the points on the cutting line are gone.
            const std::vector<Vec2>& p = device.fills[0].points;
            ASSERT_EQ(4u, p.size());
            EXPECT_EQ(-4000.0f, p[0].x);
            EXPECT_EQ(2500.0f, p[0].y);
            EXPECT_EQ(-4000.0f, p[3].x);
            EXPECT_EQ(-2500.0f, p[3].y);
            // Merging leaves the lower cell in the list without vertices, so cell indices do not
            // shift.
            EXPECT_EQ(0, map.cells[2].vertices.count);
        }
    }
}

}  // namespace
