#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "imaging/PixWorld.h"
#include "imaging/RippleRing.h"
#include "imaging/SineTable.h"

namespace {

typedef std::pair<int32_t, int32_t> Span;
const Span kNone(-1, -1);

// Builds a ring over an image of the given size (no pixels needed) and returns its spans,
// kNone where the ellipse does not reach.
std::vector<Span> Profile(int16_t v, int16_t h, int16_t height, int16_t width, float radius, float aspect, float angle,
                          bool doubleRows = false)
{
    BuildSineTable(gSineTable, false);
    PixWorld image;
    image.bounds = {10, 20, int16_t(10 + height), int16_t(20 + width)};   // the origin does not matter
    const Point centre = {v, h};
    RippleRing ring;
    EXPECT_EQ(&ring, InitRippleRing(&ring, &centre, doubleRows, &image, radius, aspect, angle));
    EXPECT_TRUE(ring.ok);
    EXPECT_EQ(height, ring.imageHeight);
    EXPECT_EQ(width, ring.imageWidth);
    BuildRippleRingProfile(&ring);
    std::vector<Span> spans;
    for (int32_t i = 0; i < ring.count; ++i)
        spans.push_back(ring.spanValid[i] ? Span(ring.spanLow[i], ring.spanHigh[i]) : kNone);
    FreeRippleRing(&ring);
    EXPECT_EQ(nullptr, ring.spanLow);
    return spans;
}

}  // namespace

TEST(RippleRing, CircleSpansShrinkWithDistance)
{
    // Radius 10 about (50, 50) in 100 x 100: at t = 0.5 the offsets are -9.987 .. 9.987, so -9 .. 10,
    // stored + 100.
    const std::vector<Span> p = Profile(50, 50, 100, 100, 10.0f, 1.0f, 0.0f);
    ASSERT_EQ(51u, p.size());
    const Span expected[] = {{91, 110}, {91, 110}, {91, 110}, {91, 110}, {92, 109}, {92, 109},
                             {93, 108}, {94, 107}, {95, 106}, {97, 104}, kNone,     kNone};
    for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i)
        EXPECT_EQ(expected[i], p[i]) << i;
    for (size_t i = 10; i < p.size(); ++i)
        EXPECT_EQ(kNone, p[i]) << i;
}

TEST(RippleRing, RowsOutsideTheImageClampTheSpan)
{
    // Centred on row 0: every distance past 0 has only the row below, clamped to [h + 1, W + h + 1]
    // (grid columns W .. 0 mirrored through the middle of the centre pixel).
    std::vector<Span> top = Profile(0, 10, 20, 100, 30.0f, 1.0f, 0.0f);
    ASSERT_EQ(20u, top.size());
    EXPECT_EQ(Span(71, 130), top[0]);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(Span(71, 111), top[i]) << i;

    // Centred on the last row: only the row above, clamped to [W - h, 2W - h].
    std::vector<Span> bottom = Profile(19, 10, 20, 100, 30.0f, 1.0f, 0.0f);
    ASSERT_EQ(20u, bottom.size());
    EXPECT_EQ(Span(71, 130), bottom[0]);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(Span(90, 130), bottom[i]) << i;

    // A ring wider than a narrow image is cut to the columns that exist: 4 .. 12 below the centre,
    // 5 .. 13 above.
    std::vector<Span> narrow = Profile(5, 3, 100, 8, 10.0f, 1.0f, 0.0f);
    EXPECT_EQ(Span(4, 13), narrow[0]);
}

TEST(RippleRing, AspectAngleAndFieldRows)
{
    // Angle 0: radius vertically, radius * aspect horizontally.
    std::vector<Span> wide = Profile(50, 50, 100, 100, 10.0f, 2.0f, 0.0f);
    EXPECT_EQ(Span(81, 120), wide[0]);
    EXPECT_EQ(Span(94, 107), wide[9]);
    EXPECT_EQ(kNone, wide[10]);

    // A quarter turn swaps the axes.
    std::vector<Span> tall = Profile(50, 50, 100, 100, 10.0f, 2.0f, 90.0f);
    EXPECT_EQ(Span(91, 110), tall[0]);
    EXPECT_EQ(Span(98, 103), tall[19]);
    EXPECT_EQ(kNone, tall[20]);

    // In between the ellipse leans, so the spans drift sideways.
    std::vector<Span> leaning = Profile(50, 50, 100, 100, 10.0f, 2.0f, 45.0f);
    EXPECT_EQ(Span(88, 113), leaning[0]);
    EXPECT_EQ(Span(85, 101), leaning[12]);
    EXPECT_EQ(Span(89, 95), leaning[15]);

    // One field: distances count twice, so half as many are reached.
    std::vector<Span> field = Profile(50, 50, 100, 100, 10.0f, 1.0f, 0.0f, true);
    const Span expected[] = {{91, 110}, {91, 110}, {92, 109}, {93, 108}, {96, 105}, kNone};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], field[i]) << i;
}

TEST(RippleRing, BuildDoesNothingWhenNotOk)
{
    RippleRing ring = {};
    ring.count = 5;
    ring.ok = 0;
    BuildRippleRingProfile(&ring);   // no arrays: must not touch them
    EXPECT_EQ(nullptr, ring.spanLow);
}
