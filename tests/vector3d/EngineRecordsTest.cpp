// Colour words, list growth, projection and the segment-plane crossing of the engine's records.
#include "vector3d/ColourWord.h"
#include "vector3d/StageStamps.h"
#include "vector3d/Stroke.h"
#include "vector3d/VectorMath.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(ColourWordTest, DirectIndexedAndBlack)
{
    const struct {
        ColourWord word;
        int red, green, blue;
    } cases[] = {
        {1, 210, 70, 140},            // t = 8, u = 0xA7
        {2, 70, 210, 140},            // t = 2, u = 0xAD
        {3, 70, 70, 140},             // t = 10, u = 0xA5
        {0x40, 210, 210, 140},        // low six bits 0: t = 0, u = 0xAF
        {0, 0, 0, 0},                 // black
        {0xC0123456u, 0x12, 0x34, 0x56},
        {0xC1000001u, 210, 70, 140},  // only a top byte of exactly 0xC0 is direct
    };
    for (const auto& c : cases) {
        const RgbColor rgb = ColourWordToRgb(c.word);
        EXPECT_EQ(c.red, rgb.red) << std::hex << c.word;
        EXPECT_EQ(c.green, rgb.green) << std::hex << c.word;
        EXPECT_EQ(c.blue, rgb.blue) << std::hex << c.word;
    }
    EXPECT_EQ(0xC0FF8001u, DirectColourWord(255, 128, 1));
}

TEST(PtrListTest, GrowsBySixtyFourThenByItsFactor)
{
    StrokeList a;
    a.Reserve(100);
    EXPECT_EQ(192, a.capacity);  // 64, then 64 x 3
    StrokeList b;
    b.Reserve(10);
    EXPECT_EQ(64, b.capacity);
    const int32_t index = b.Append();
    EXPECT_EQ(0, index);
    EXPECT_EQ(-2.0f, b[0].width);
    EXPECT_EQ(0, b[0].colour.red);
    b.Clear();
    EXPECT_EQ(0, b.capacity);
    EXPECT_EQ(0, b.count);
}

TEST(PtrListTest, AClearedListGrowsAsANewOneIntoItsKeptArray)
{
    // The cleared list's large array serves the next growths; what the list shows must not change.
    StrokeList fresh, reused;
    for (int round = 0; round < 3; ++round) {
        reused.Clear();
        StrokeList& expected = round == 0 ? reused : fresh;
        if (round > 0)
            fresh.Clear();
        const int32_t n = round == 1 ? 70000 : 30000;
        for (int32_t i = 0; i < n; ++i) {
            Stroke* a = new Stroke();
            a->slack = i + round;
            reused.Adopt(a);
            if (&expected != &reused)
                expected.Adopt(new Stroke());
            ASSERT_EQ(expected.capacity, reused.capacity) << "round " << round << ", item " << i;
        }
        reused.Reserve(n);  // a bulk reserve past the kept array's size
        if (&expected != &reused)
            expected.Reserve(n);
        EXPECT_EQ(expected.capacity, reused.capacity);
        for (int32_t i = 0; i < n; i += 997)
            EXPECT_EQ(i + round, reused[i].slack);
    }
}

TEST(PtrListTest, ItemsAppendedOneAtATimeGrowItByHalfAtLeast)
{
    // By 64 a time, 100,000 appends would copy the array over 1,500 times.
    StrokeList list;
    int32_t growths = 0, capacity = 0;
    for (int32_t i = 0; i < 100000; ++i) {
        Stroke* stroke = new Stroke();
        stroke->slack = i;
        EXPECT_EQ(i, list.Adopt(stroke));
        if (list.capacity != capacity) {
            // The first growth still takes 64, and 64 + 64 x 3 would not beat half.
            EXPECT_GE(int64_t(list.capacity), capacity == 0 ? 64 : int64_t(capacity) + capacity / 2);
            capacity = list.capacity;
            ++growths;
        }
    }
    EXPECT_LE(growths, 30);
    for (int32_t i = 0; i < 100000; i += 999)
        EXPECT_EQ(i, list[i].slack);
    // Moving every item to another list keeps their order.
    StrokeList other;
    other.Adopt(new Stroke());
    other.TakeAllFrom(list);
    EXPECT_EQ(0, list.count);
    ASSERT_EQ(100001, other.count);
    EXPECT_EQ(99999, other[100000].slack);
}

TEST(StrokeTest, ALongStrokeBuiltAPointAtATimeGrowsByHalfAtLeast)
{
    Stroke s;
    int32_t growths = 0, capacity = 0;
    for (int32_t i = 0; i < 50000; ++i) {
        s.AppendPoint(Vec3{float(i), 0, 0});
        if (s.capacity != capacity) {
            EXPECT_GE(int64_t(s.capacity), std::max<int64_t>(i + 1 + 50, int64_t(capacity) + capacity / 2));
            capacity = s.capacity;
            ++growths;
        }
    }
    // By 50 a time it would have grown 1,000 times.
    EXPECT_LE(growths, 20);
    for (int32_t i = 0; i < 50000; i += 777)
        EXPECT_EQ(float(i), s.points[i].x);
}

TEST(StrokeTest, GrowsToTheNeededCountPlusSlackAndCopies)
{
    Stroke s;
    s.AppendPoint(Vec3{1, 2, 3});
    EXPECT_EQ(51, s.capacity);
    s.width = 1.5f;
    s.colour = RgbColor{1, 2, 3};
    StrokeList from, to;
    from.Adopt(new Stroke());
    from[0].CopyFrom(s);
    AppendStrokeCopies(to, from);
    ASSERT_EQ(1, to.count);
    EXPECT_EQ(1, to[0].count);
    EXPECT_EQ(3.0f, to[0].points[0].z);
    EXPECT_EQ(1.5f, to[0].width);
    EXPECT_EQ(3, to[0].colour.blue);
}

TEST(ProjectPointTest, PerspectiveAndOrthographic)
{
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A quarter turn about z in row-vector convention: (1, 0, 0) becomes (0, 1, 0).
    const float turn[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Vec3 p = ProjectPoint(Vec3{10, 20, 0}, identity, 200, 1.0f, 200);
    EXPECT_FLOAT_EQ(10.0f, p.x);  // 10 x 200 / 200
    EXPECT_FLOAT_EQ(20.0f, p.y);
    EXPECT_FLOAT_EQ(1995.0f, p.z);  // 2000 - 1000 / 200
    // Orthographic with distance 0 scales by scale / 1.
    p = ProjectPoint(Vec3{3, 4, 5}, identity, 2, 0.0f, 0);
    EXPECT_FLOAT_EQ(6.0f, p.x);
    EXPECT_FLOAT_EQ(8.0f, p.y);
    EXPECT_FLOAT_EQ(5.0f, p.z);
    p = ProjectPoint(Vec3{1, 0, 0}, turn, 4, 0.0f, 2);
    EXPECT_FLOAT_EQ(0.0f, p.x);
    EXPECT_FLOAT_EQ(2.0f, p.y);  // 1 x 4 / 2
    EXPECT_FLOAT_EQ(2.0f, p.z);
}

TEST(IntersectSegmentPlaneTest, CrossingsAndClamping)
{
    const Vec3 point{0, 0, 0}, normal{0, 0, 1};
    const struct {
        Vec3 start, dir;
        bool clamp;
        bool found;
        Vec3 result;
    } cases[] = {
        {{0, 0, -1}, {0, 0, 2}, false, true, {0, 0, 0}},
        {{0, 0, 1}, {0, 0, 1}, false, false, {0, 0, 0}},  // crossing before the start
        {{0, 0, 1}, {0, 0, 1}, true, true, {0, 0, 1}},    // clamped to the start
        {{0, 0, -2}, {0, 0, 1}, false, false, {0, 0, 0}}, // beyond the end
        {{0, 0, -2}, {0, 0, 1}, true, true, {0, 0, -1}},  // clamped to the end
        {{0, 0, -1}, {5, 0, 0.00005f}, true, false, {0, 0, 0}},  // parallel within 0.0001
    };
    for (const auto& c : cases) {
        Vec3 r{9, 9, 9};
        EXPECT_EQ(c.found, IntersectSegmentPlane(point, normal, c.start, c.dir, c.clamp, &r));
        if (c.found) {
            EXPECT_FLOAT_EQ(c.result.x, r.x);
            EXPECT_FLOAT_EQ(c.result.z, r.z);
        }
    }
}

TEST(StageStampsTest, StaleAgainstNewerDependenciesAndWrap)
{
    StageStamps s;
    EXPECT_TRUE(s.IsStale(kStageSceneTakenUp, {kStageSceneInstalled}));
    s.Touch(kStageSceneInstalled);
    s.Touch(kStageSceneTakenUp);
    EXPECT_FALSE(s.IsStale(kStageSceneTakenUp, {kStageSceneInstalled}));
    s.Touch(kStageSceneInstalled);
    EXPECT_TRUE(s.IsStale(kStageSceneTakenUp, {kStageSceneInstalled}));
    // When the counter wraps, every stage is to be built again.
    s.counter = 0xFFFFFFFFu;
    s.Touch(kStagePolygons);
    EXPECT_EQ(1u, s.counter);
    for (int stage = 0; stage < kStageCount; ++stage)
        EXPECT_EQ(0u, s.stamps[stage]);
}

}  // namespace
