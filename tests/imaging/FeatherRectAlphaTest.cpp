#include "imaging/FeatherRectAlpha.h"
#include "tests/support/TestHost.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kColour = 0x00405060;

// A world of the given size with every pixel kColour at one alpha.
struct Image {
    Image(int width, int height, int alpha = 255, bool bottomUp = false)
    {
        const Rect r = bottomUp ? Rect{0, 0, int16_t(height), int16_t(width)}
                                : Rect{int16_t(height), 0, 0, int16_t(width)};
        world = std::make_unique<PixWorld>(&r);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                world->PixelRow(y)[x] = kColour | (uint32_t(alpha) << 24);
    }
    int Alpha(int x, int y) const { return int(world->PixelRow(y)[x] >> 24); }
    std::vector<int> Row(int y) const
    {
        std::vector<int> v;
        for (int x = 0; x < world->Width(); ++x)
            v.push_back(Alpha(x, y));
        return v;
    }
    std::vector<int> Column(int x) const
    {
        std::vector<int> v;
        for (int y = 0; y < world->Height(); ++y)
            v.push_back(Alpha(x, y));
        return v;
    }
    std::unique_ptr<PixWorld> world;
};

// Concatenates runs of equal values: Runs({{3, 0}, {2, 255}}) = 0 0 0 255 255.
std::vector<int> Runs(std::initializer_list<std::pair<int, int>> runs)
{
    std::vector<int> v;
    for (auto [count, value] : runs)
        v.insert(v.end(), size_t(count), value);
    return v;
}

} // namespace

TEST(FeatherRectAlpha, NoSoftnessIsAHardCropOrNothingInMultiplyMode)
{
    TestHost host;
    Image set(10, 8, 17);
    FeatherRectAlpha(*set.world, &host, Rect{2, 3, 6, 7}, 1, false, false, 0, 0, 0, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(set.Alpha(x, y), (x >= 3 && x < 7 && y >= 2 && y < 6) ? 255 : 0) << x << "," << y;

    Image mul(10, 8, 17);
    FeatherRectAlpha(*mul.world, &host, Rect{2, 3, 6, 7}, 0, true, false, 0, 0, 0, 0);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(mul.Row(y), std::vector<int>(10, 17));
    EXPECT_EQ(mul.world->PixelRow(3)[4] & 0xFFFFFF, kColour);
}

TEST(FeatherRectAlpha, SingleSidesRampStraightAcrossTheRectangle)
{
    // A 20 x 16 world (frame height 16, 32 in a field render), crop rows 2..13, columns 4..15.
    // Left and top take floor(softness) steps k x 255 / n from the outside in; right and bottom
    // take ceil(softness) steps counted from the inside.
    const Rect crop{2, 4, 14, 16};
    struct Case {
        float left, top, right, bottom;
        bool field, invert;
        bool alongRow; // the profile is row 6, else column 10
        std::vector<int> profile;
        const char* what;
    } cases[] = {
        {0.25f, 0, 0, 0, false, false, true, Runs({{4, 0}, {1, 0}, {1, 63}, {1, 127}, {1, 191}, {8, 255}, {4, 0}}),
         "left 4: 0 63 127 191"},
        {0.25f, 0, 0, 0, false, true, true, Runs({{4, 255}, {1, 255}, {1, 192}, {1, 128}, {1, 64}, {8, 0}, {4, 255}}),
         "left 4 inverted"},
        {0, 0, 0.2f, 0, false, false, true, Runs({{4, 0}, {9, 255}, {1, 191}, {1, 127}, {1, 63}, {4, 0}}),
         "right 3.2: four steps 255 191 127 63"},
        {0, 0, 0.1f, 0, true, false, true, Runs({{4, 0}, {9, 255}, {1, 191}, {1, 127}, {1, 63}, {4, 0}}),
         "right 0.1 of a two-field frame is 3.2 as well"},
        {0, 0.25f, 0, 0, false, false, false, Runs({{2, 0}, {1, 0}, {1, 63}, {1, 127}, {1, 191}, {8, 255}, {2, 0}}),
         "top 4"},
        {0, 0, 0, 0.2f, false, false, false, Runs({{2, 0}, {9, 255}, {1, 191}, {1, 127}, {1, 63}, {2, 0}}),
         "bottom 3.2"},
        {0.25f, 0, 0.25f, 0, false, false, true,
         Runs({{4, 0}, {1, 0}, {1, 63}, {1, 127}, {1, 191}, {4, 255}, {1, 255}, {1, 191}, {1, 127}, {1, 63}, {4, 0}}),
         "left and right together"},
    };
    for (const Case& k : cases) {
        Image img(20, 16, 99);
        TestHost host;
        host.fieldRendering = k.field;
        FeatherRectAlpha(*img.world, &host, crop, 1, false, k.invert, k.left, k.top, k.right, k.bottom);
        EXPECT_EQ(k.alongRow ? img.Row(6) : img.Column(10), k.profile) << k.what;
        // Rows outside the crop are never part of a ramp.
        EXPECT_EQ(img.Row(0), std::vector<int>(20, k.invert ? 255 : 0)) << k.what;
    }
}

TEST(FeatherRectAlpha, MultiplyScalesTheExistingAlphaOnTheRampOnly)
{
    Image img(20, 16, 255);
    TestHost host;
    FeatherRectAlpha(*img.world, &host, Rect{2, 4, 14, 16}, 1, true, false, 0.25f, 0, 0, 0);
    // 255 x u >> 8 for u = 0, 63, 127, 191.
    EXPECT_EQ(img.Row(6), Runs({{4, 255}, {1, 0}, {1, 62}, {1, 126}, {1, 190}, {12, 255}}));
    EXPECT_EQ(img.Row(1), std::vector<int>(20, 255));
    EXPECT_EQ(img.Row(14), std::vector<int>(20, 255));
}

TEST(FeatherRectAlpha, OpposingSidesAreLimitedToTheMiddle)
{
    // Crop 10 wide, both sides 8: each is cut to the 5 columns up to the middle.
    Image img(20, 16, 99);
    TestHost host;
    FeatherRectAlpha(*img.world, &host, Rect{2, 5, 14, 15}, 1, false, false, 0.5f, 0, 0.5f, 0);
    EXPECT_EQ(img.Row(6), (std::vector<int>{0, 0, 0, 0, 0, 0, 51, 102, 153, 204, 255, 204, 153, 102, 51, 0, 0, 0, 0, 0}));
}

// Left and top softness 10 with square corners: eleven rings from the inner rectangle (rows and
// columns from 14) outward, 255 229 204 178 153 127 102 76 51 25 0; the top rings run across the
// crop's full width, the right and bottom edges stay hard. The second geometry puts the crop's
// right and bottom edges on the world's last column and row, which the rings must reach.
TEST(FeatherRectAlpha, SquareRingsFromTheInnerRectangleOutward)
{
    struct Geometry {
        int width, height;
        Rect crop;
    } geometries[] = {{40, 40, Rect{4, 4, 34, 34}}, {34, 40, Rect{4, 4, 40, 34}}};
    for (bool bottomUp : {false, true})
        for (const Geometry& g : geometries) {
            Image img(g.width, g.height, 99, bottomUp);
            TestHost host;
            FeatherRectAlpha(*img.world, &host, g.crop, 1, false, false, 0.25f, 0.25f, 0, 0);
            for (int y = 0; y < g.height; ++y)
                for (int x = 0; x < g.width; ++x) {
                    const bool inCrop = x >= g.crop.left && x < g.crop.right && y >= g.crop.top && y < g.crop.bottom;
                    const int ring = std::max(14 - x, 14 - y);
                    const int expected = !inCrop ? 0 : ring < 0 ? 255 : (10 - ring) * 255 / 10;
                    ASSERT_EQ(img.Alpha(x, y), expected)
                        << "x " << x << " y " << y << " world " << g.width << "x" << g.height;
                }
        }
}

TEST(FeatherRectAlpha, FieldRenderMovesTopRingsEveryOtherRing)
{
    // 40 x 20 field: left 0.125 of the 40-row frame and top 0.25 of the 20-row field, both 5.
    // Rings k = 5..0 (values 255 204 153 102 51 0) step left every ring but up only after the
    // odd ones, so rows 6 and 5 are drawn twice and keep the later value.
    Image img(40, 20, 99);
    TestHost host;
    host.fieldRendering = true;
    FeatherRectAlpha(*img.world, &host, Rect{2, 2, 18, 38}, 1, false, false, 0.125f, 0.25f, 0, 0);
    EXPECT_EQ(img.Row(12), Runs({{2, 0}, {1, 0}, {1, 51}, {1, 102}, {1, 153}, {1, 204}, {31, 255}, {2, 0}}));
    EXPECT_EQ(img.Column(20), Runs({{2, 0}, {2, 0}, {1, 0}, {1, 51}, {1, 153}, {11, 255}, {2, 0}}));
}

TEST(FeatherRectAlpha, RoundedCornersDrawArcsAndShortStraightParts)
{
    // 20 x 20, crop 2..17 both ways, every side 0.1 (2 pixels): inner rectangle 4..15, rings
    // k = 2, 1, 0 of 255, 127, 0, arcs of radius k around (5, 5) and the other inner corners
    // with the opposite values 0 and 128 and a neighbour on either side.
    Image img(20, 20, 99);
    TestHost host;
    FeatherRectAlpha(*img.world, &host, Rect{2, 2, 18, 18}, 0, false, false, 0.1f, 0.1f, 0.1f, 0.1f);
    const int corner[5][5] = {
        {0, 0, 0, 0, 0},             // row 2: outermost ring
        {0, 0, 127, 127, 127},       // row 3
        {0, 127, 128, 128, 128},     // row 4: radius-1 arc over the first straight row
        {0, 127, 128, 128, 255},     // row 5
        {0, 127, 255, 255, 255},     // row 6
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(img.Alpha(2 + x, 2 + y), corner[y][x]) << "x " << 2 + x << " y " << 2 + y;
    // Away from the corners the sides are straight: the top is 0 127 255 from row 2 inward; the
    // bottom's first ring lies on row 16 just below the inner rectangle.
    EXPECT_EQ(img.Column(10), Runs({{2, 0}, {1, 0}, {1, 127}, {13, 255}, {1, 127}, {2, 0}}));
}

TEST(BuildCornerArcs, QuarterCirclesAroundCornersMovedInward)
{
    const Point corners[4] = {{4, 4}, {4, 16}, {16, 16}, {16, 4}};
    std::vector<Point> pts;

    // Radius 1: two points per corner, each one pixel from its centre.
    ASSERT_EQ(BuildCornerArcs(1, corners, false, pts), 8);
    const Point centres[4] = {{15, 15}, {5, 15}, {5, 5}, {15, 5}};
    for (size_t i = 0; i < pts.size(); ++i) {
        const Point c = centres[i / 2];
        EXPECT_EQ(std::abs(pts[i].v - c.v) + std::abs(pts[i].h - c.h), 1) << i;
    }

    // Radius 2: the octant is (2, 0), (2, 1), mirrored into lower right, upper right, upper
    // left and lower left.
    ASSERT_EQ(BuildCornerArcs(2, corners, false, pts), 16);
    const Point expected[16] = {{17, 15}, {17, 16}, {15, 17}, {16, 17}, {5, 17}, {4, 17}, {3, 15}, {3, 16},
                                {3, 5},   {3, 4},   {5, 3},   {4, 3},   {15, 3}, {16, 3}, {17, 5}, {17, 4}};
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(pts[i].v, expected[i].v) << i;
        EXPECT_EQ(pts[i].h, expected[i].h) << i;
    }

    // In a field the vertical offsets are halved (truncating toward zero).
    ASSERT_EQ(BuildCornerArcs(2, corners, true, pts), 16);
    EXPECT_EQ(pts[0].v, 16);  // 15 + 2 / 2
    EXPECT_EQ(pts[3].v, 15);  // 15 + 1 / 2
    EXPECT_EQ(pts[6].v, 4);   // 5 - 2 / 2
    EXPECT_EQ(pts[11].v, 5);  // 5 + (-1 / 2), which is 0

    // Radius 3 ends its octant on the diagonal (2, 2); radius 0 has no points.
    ASSERT_EQ(BuildCornerArcs(3, corners, false, pts), 24);
    EXPECT_EQ(pts[2].v, 15 + 2);
    EXPECT_EQ(pts[2].h, 15 + 2);
    EXPECT_EQ(BuildCornerArcs(0, corners, false, pts), 0);
    EXPECT_TRUE(pts.empty());
}
