// Clipping strokes against the polygons in front of them.
#include "VectorTestSupport.h"
#include "vector3d/HiddenLines.h"
#include "vector3d/StageGate.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vector_test;

namespace {

// Covers x from -20 to 20 along y = 0 at depth z; clockwise on the screen.
ScreenPolygon Blocker(float z, float right = 20)
{
    return Polygon(Vec3{-20, -100, z}, Vec3{-20, 100, z}, Vec3{right, 0, z});
}

struct Index {
    explicit Index(const std::vector<ScreenPolygon>& polygons)
    {
        list.Append(polygons.data(), int32_t(polygons.size()));
        list.SortByDepth();
        tree.reset(BuildSpaceTree(list));
    }
    PolygonList list;
    std::unique_ptr<SpaceTree> tree;
};

void AddStroke(StrokeList& strokes, const std::vector<Vec3>& points)
{
    Stroke* s = new Stroke();
    for (const Vec3& p : points)
        s->AppendPoint(p);
    s->width = 3.0f;
    strokes.Adopt(s);
}

TEST(RemoveHiddenLinesTest, InFrontOfEverythingOnlyMovesTowardsTheViewer)
{
    Index index({Blocker(50)});
    StrokeList strokes;
    AddStroke(strokes, {{-100, 0, 10}, {100, 0, 10}});
    ProgressState progress;
    ASSERT_TRUE(RemoveHiddenLines(index.tree.get(), strokes, progress, kSlotOutlineHiding));
    ASSERT_EQ(1, strokes.count);
    ASSERT_EQ(2, strokes[0].count);
    EXPECT_EQ(-100.0f, strokes[0].points[0].x);
    EXPECT_EQ(100.0f, strokes[0].points[1].x);
    EXPECT_FLOAT_EQ(9.999f, strokes[0].points[1].z);
    EXPECT_EQ(3.0f, strokes[0].width);
    EXPECT_EQ(100, progress.Get(kSlotOutlineHiding));
}

TEST(RemoveHiddenLinesTest, PassingBehindAPolygonLeavesTwoStrokesShortOfItsOutline)
{
    Index index({Blocker(5)});
    StrokeList strokes;
    AddStroke(strokes, {{-100, 0, 10}, {100, 0, 10}});
    ProgressState progress;
    ASSERT_TRUE(RemoveHiddenLines(index.tree.get(), strokes, progress, kSlotOutlineHiding));
    // Hidden from t = 0.4 to 0.6; each side stops 0.0005 of the 200-pixel segment (0.1) short.
    ASSERT_EQ(2, strokes.count);
    EXPECT_NEAR(20.1, strokes[0].points[0].x, 1e-3);
    EXPECT_NEAR(100.0, strokes[0].points[1].x, 1e-3);
    EXPECT_NEAR(-100.0, strokes[1].points[0].x, 1e-3);
    EXPECT_NEAR(-20.1, strokes[1].points[1].x, 1e-3);
}

TEST(RemoveHiddenLinesTest, AnAbortLeavesTheStrokesAsTheyWere)
{
    Index index({Blocker(5)});
    StrokeList strokes;
    for (int i = 0; i < 8; ++i)
        AddStroke(strokes, {{-100, float(i), 10}, {100, float(i), 10}});
    ProgressState progress;
    progress.SetAbort(true);
    EXPECT_FALSE(RemoveHiddenLines(index.tree.get(), strokes, progress, kSlotOutlineHiding));
    ASSERT_EQ(8, strokes.count);
    EXPECT_EQ(10.0f, strokes[7].points[0].z);
}

// A few long strokes go to the helpers segment by segment: an abort leaves them as they were, and
// otherwise each stroke is cut where the blocker lies over it, joined from its segments in order.
TEST(RemoveHiddenLinesTest, LongStrokesSharedBySegments)
{
    Index index({Blocker(5)});
    PassCrew crew(3);
    SetStageGateMode(kStageGatesAlwaysShare);
    for (const bool abort : {true, false}) {
        StrokeList strokes;
        for (int i = 0; i < 2; ++i) {
            // 40 segments of 5 pixels from x = -100 to 100 at y = i + 1, clear of the blocker's tip.
            std::vector<Vec3> points;
            for (int k = 0; k <= 40; ++k)
                points.push_back(Vec3{-100.0f + 5.0f * float(k), float(i + 1), 10.0f});
            AddStroke(strokes, points);
        }
        ProgressState progress;
        progress.SetAbort(abort);
        const bool done = RemoveHiddenLines(index.tree.get(), strokes, progress, kSlotOutlineHiding, &crew);
        EXPECT_EQ(!abort, done);
        if (abort) {
            ASSERT_EQ(2, strokes.count);
            EXPECT_EQ(41, strokes[1].count);
            EXPECT_EQ(10.0f, strokes[1].points[40].z);
            continue;
        }
        // Each line: from its start to 0.0005 of the segment (0.0025) short of the blocker's edge
        // at x = -20, and from as far past its slanted edge (x = 20 - 0.4 y) to its end, in order.
        ASSERT_EQ(4, strokes.count);
        for (int i = 0; i < 2; ++i) {
            const Stroke& left = strokes[2 * i];
            const Stroke& right = strokes[2 * i + 1];
            ASSERT_GE(left.count, 2);
            ASSERT_GE(right.count, 2);
            EXPECT_NEAR(-100.0, left.points[0].x, 1e-3);
            EXPECT_NEAR(-20.0025, left.points[left.count - 1].x, 1e-3);
            EXPECT_NEAR(float(i + 1), left.points[0].y, 1e-6);
            EXPECT_NEAR(20.0 - 0.4 * (i + 1) + 0.0025, right.points[0].x, 1e-3);
            EXPECT_NEAR(100.0, right.points[right.count - 1].x, 1e-3);
        }
    }
    SetStageGateMode(kStageGatesMeasured);
}

TEST(ClipPieceByPolygonTest, HiddenIntervalsWithTheirMargins)
{
    // The piece runs from x = 0 to 1000 along y = 0 at depth 10; the polygon in front covers x
    // from 300 to its apex.
    const struct {
        float apex, z;
        ClipResult result;
        float firstStart, firstLength, secondLength;
    } cases[] = {
        {900, 5, kTwoPartsLeft, 900.5f, 99.5f, 299.5f},  // [0.3, 0.9]: [0.9005, 1] and [0, 0.2995]
        {999.2f, 5, kOnePartLeft, 0, 299.5f, 0},         // [0.3, 0.9992]: the short rest is dropped
        {900, 20, kPieceNotHidden, 0, 0, 0},             // the polygon lies behind
    };
    for (const auto& c : cases) {
        const ScreenPolygon p = Polygon(Vec3{300, -100, c.z}, Vec3{300, 100, c.z}, Vec3{c.apex, 0, c.z});
        Vec3 s1{0, 0, 0}, d1{0, 0, 0}, s2{0, 0, 0}, d2{0, 0, 0};
        EXPECT_EQ(c.result, ClipPieceByPolygon(p, Vec3{0, 0, 10}, Vec3{1000, 0, 0}, &s1, &d1, &s2, &d2)) << c.apex;
        if (c.result >= kOnePartLeft) {
            EXPECT_NEAR(c.firstStart, s1.x, 0.01);
            EXPECT_NEAR(c.firstLength, d1.x, 0.01);
        }
        if (c.result == kTwoPartsLeft) {
            EXPECT_EQ(0.0f, s2.x);
            EXPECT_NEAR(c.secondLength, d2.x, 0.01);
        }
    }
    // Wholly inside and behind: hidden.
    const ScreenPolygon all = Polygon(Vec3{-10, -2000, 5}, Vec3{-10, 2000, 5}, Vec3{3000, 0, 5});
    Vec3 a, b, c, d;
    EXPECT_EQ(kPieceHidden, ClipPieceByPolygon(all, Vec3{0, 0, 10}, Vec3{1000, 0, 0}, &a, &b, &c, &d));
}

TEST(ClipPieceByPolygonTest, APieceCrossingThePlaneIsHiddenOnlyBehindIt)
{
    // The polygon at depth 5 covers the whole piece in x and y; the piece runs from depth 0 (in
    // front) to depth 10 (behind), so only from t = 0.5 on is hidden.
    const ScreenPolygon all = Polygon(Vec3{-10, -2000, 5}, Vec3{-10, 2000, 5}, Vec3{3000, 0, 5});
    Vec3 s1, d1, s2, d2;
    ASSERT_EQ(kOnePartLeft, ClipPieceByPolygon(all, Vec3{0, 0, 0}, Vec3{1000, 0, 10}, &s1, &d1, &s2, &d2));
    EXPECT_EQ(0.0f, s1.x);
    EXPECT_NEAR(499.5, d1.x, 0.01);
}

TEST(JoinVisiblePiecesTest, TouchingEndsJoinWithinOneHundredth)
{
    const struct {
        float gap;
        int strokes;
    } cases[] = {{0.005f, 1}, {0.01f, 2}};
    for (const auto& c : cases) {
        Stroke source;
        source.width = 2.0f;
        PieceList visible;
        // The first piece ends at 0, so the gap is exactly the float given.
        visible.Adopt(new StrokePiece(Vec3{-1, 0, 0}, Vec3{1, 0, 0}));
        visible.Adopt(new StrokePiece(Vec3{c.gap, 0, 0}, Vec3{1, 0, 0}));
        StrokeList out;
        JoinVisiblePieces(source, visible, out);
        ASSERT_EQ(c.strokes, out.count) << c.gap;
        if (c.strokes == 1) {
            EXPECT_EQ(3, out[0].count);
            EXPECT_EQ(2.0f, out[0].width);
        }
    }
    // Of two candidates the nearer one continues the stroke.
    Stroke source;
    PieceList visible;
    visible.Adopt(new StrokePiece(Vec3{0, 0, 0}, Vec3{1, 0, 0}));
    visible.Adopt(new StrokePiece(Vec3{1.008f, 0, 0}, Vec3{0, 5, 0}));
    visible.Adopt(new StrokePiece(Vec3{1.002f, 0, 0}, Vec3{0, -5, 0}));
    StrokeList out;
    JoinVisiblePieces(source, visible, out);
    ASSERT_EQ(2, out.count);
    EXPECT_FLOAT_EQ(-5.0f, out[0].points[2].y);
}

}  // namespace
