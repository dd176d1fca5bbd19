// Intersection segments of crossing screen polygons.
#include "VectorTestSupport.h"
#include "vector3d/IntersectionLines.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vector_test;

namespace {

struct Found {
    PolygonList list;
    IntersectionSegmentList segments;
};

void FindAll(const std::vector<ScreenPolygon>& polygons, Found& out)
{
    out.list.Append(polygons.data(), int32_t(polygons.size()));
    out.list.SortByDepth();
    std::unique_ptr<SpaceTree> tree(BuildSpaceTree(out.list));
    ProgressState progress;
    ASSERT_TRUE(FindIntersections(out.list, tree.get(), out.segments, progress));
}

TEST(IntersectionLinesTest, CrossingTrianglesGiveTheOverlapOfTheirCrossingPieces)
{
    // A lies in the plane z = 5; B stands in the plane y = 0 from depth 0 to 10.
    const ScreenPolygon a = Polygon(Vec3{-10, -10, 5}, Vec3{-10, 10, 5}, Vec3{10, 0, 5});
    const ScreenPolygon b = Polygon(Vec3{-5, 0, 0}, Vec3{5, 0, 0}, Vec3{0, 0, 10});
    Found f;
    FindAll({a, b}, f);
    ASSERT_EQ(1, f.segments.count);
    const IntersectionSegment& s = f.segments[0];
    // B is nearer, so it comes first: the pair is found from A at index 1.
    EXPECT_EQ(1, s.first);
    EXPECT_EQ(0, s.second);
    // A is cut from x = -10 to 10, B from -2.5 to 2.5: the overlap is B's piece.
    EXPECT_FLOAT_EQ(-2.5f, s.start.x);
    EXPECT_FLOAT_EQ(2.5f, s.end.x);
    EXPECT_FLOAT_EQ(0.0f, s.start.y);
    EXPECT_FLOAT_EQ(5.0f, s.end.z);

    StrokeList strokes;
    SegmentsToStrokes(f.segments, strokes);
    ASSERT_EQ(1, strokes.count);
    EXPECT_EQ(2, strokes[0].count);
    EXPECT_EQ(2, strokes[0].capacity);
    EXPECT_EQ(-2.0f, strokes[0].width);
}

TEST(IntersectionLinesTest, PairsThatOnlyMeetGiveNoSegment)
{
    const struct {
        const char* name;
        ScreenPolygon a, b;
    } cases[] = {
        {"shared edge", Polygon(Vec3{0, 0, 0}, Vec3{0, 10, 0}, Vec3{10, 0, 0}),
         Polygon(Vec3{0, 10, 0}, Vec3{0, 0, 0}, Vec3{-5, 5, 5})},
        {"coplanar", Polygon(Vec3{0, 0, 5}, Vec3{0, 10, 5}, Vec3{10, 0, 5}),
         Polygon(Vec3{2, 2, 5}, Vec3{2, 12, 5}, Vec3{12, 2, 5})},
        // They share corner (0, 0, 5) and the crossing pieces overlap only there.
        {"one corner", Polygon(Vec3{0, 0, 5}, Vec3{0, 10, 5}, Vec3{10, 0, 5}),
         Polygon(Vec3{0, 0, 5}, Vec3{-5, -5, 0}, Vec3{-5, -5, 10})},
        {"one side", Polygon(Vec3{0, 0, 5}, Vec3{0, 10, 5}, Vec3{10, 0, 5}),
         Polygon(Vec3{0, 0, 6}, Vec3{5, 0, 9}, Vec3{0, 5, 7})},
    };
    for (const auto& c : cases) {
        Found f;
        FindAll({c.a, c.b}, f);
        EXPECT_EQ(0, f.segments.count) << c.name;
    }
}

}  // namespace
