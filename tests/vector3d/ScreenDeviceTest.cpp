// The screen device's mapping and GDI drawing, checked on the pixels of a DIB.
#include "VectorTestSupport.h"
#include "vector3d/ScreenDevice.h"

#include <gtest/gtest.h>

using namespace vector_test;

namespace {

// Checks how drawing coordinates become pixels, first through ScreenDevice::Map alone, then
// through filled regions and pen strokes read back from an in-memory bitmap. A ScreenDevice takes
// the origin pixel and a scale; y grows upwards in drawing space and downwards in pixels, so it is
// subtracted from the origin. Drawing happens in an inner block, so the device is destroyed before
// the pixels are read. The last test uses a RecordingDevice and looks at the stored lines instead.
TEST(ScreenDeviceTest, MapsOutputPointsAroundTheOrigin)
{
    Dib dib(200, 100);
    ScreenDevice direct(dib.dc, 100, 50, 1.0f);
    POINT p = direct.Map(0, 0);
    EXPECT_EQ(100, p.x);
    EXPECT_EQ(50, p.y);
    // The cut is towards zero: 50 - trunc(-3.2) = 53, where rounding down would give 54.
    p = direct.Map(10.7f, -3.2f);
    EXPECT_EQ(110, p.x);
    EXPECT_EQ(53, p.y);
    ScreenDevice doubled(dib.dc, 200, 100, 2.0f);
    p = doubled.Map(10.7f, -3.2f);  // trunc(21.4), trunc(-6.4)
    // Scaling comes before the cut here: 200 + 21 = 221. Cutting 10.7 to 10 first would give 220.
    EXPECT_EQ(221, p.x);
    EXPECT_EQ(106, p.y);
}

TEST(ScreenDeviceTest, RegionVerticesAreCutToWholePixelsFirst)
{
    Dib dib(200, 100);
    {
        ScreenDevice device(dib.dc, 100, 50, 1.0f);
        MapCell cell;
        // The corner 1.9 becomes 1 and 4.9 becomes 4, hence pixels x = 101 and y = 46. Rounding to
        // nearest would move them to 102 and 45.
        for (Vec2 v : {Vec2{1.9f, 0}, Vec2{5.0f, 0}, Vec2{5.0f, 4.9f}}) {
            CellVertex* c = new CellVertex();
            c->x = v.x;
            c->y = v.y;
            cell.vertices.Adopt(c);
        }
        device.FillPolygon(cell, RgbColor{255, 0, 0});
    }
    // The pixel triangle (101, 50), (105, 50), (105, 46), outlined in its own colour.
    for (POINT p : {POINT{101, 50}, POINT{105, 50}, POINT{105, 46}, POINT{104, 49}})
        EXPECT_EQ(0xFF0000u, dib.Pixel(p.x, p.y)) << p.x << "," << p.y;
    for (POINT p : {POINT{100, 50}, POINT{106, 50}, POINT{101, 46}, POINT{105, 45}})
        EXPECT_EQ(0xFFFFFFu, dib.Pixel(p.x, p.y)) << p.x << "," << p.y;

    // At scale 2 a region vertex (10.7, -3.2) lands on (220, 106).
    Dib big(400, 200);
    {
        ScreenDevice device(big.dc, 200, 100, 2.0f);
        MapCell cell;
        for (Vec2 v : {Vec2{10.7f, -3.2f}, Vec2{10.7f, -13.2f}, Vec2{0.0f, -13.2f}}) {
            CellVertex* c = new CellVertex();
            c->x = v.x;
            c->y = v.y;
            cell.vertices.Adopt(c);
        }
        device.FillPolygon(cell, RgbColor{0, 0, 255});
    }
    // Vertices are cut before scaling: 200 + 10 * 2 = 220 and 100 + 3 * 2 = 106. Map would give x
    // = 221 for the same point, so that pixel must stay white.
    EXPECT_EQ(0x0000FFu, big.Pixel(220, 106));
    EXPECT_EQ(0xFFFFFFu, big.Pixel(221, 106));
    EXPECT_EQ(0xFFFFFFu, big.Pixel(220, 105));
}

TEST(ScreenDeviceTest, PenWidthsRoundHalfUpAndIgnoreTheScale)
{
    const struct {
        float width, scale;
        int rows;
    } cases[] = {{0.4f, 1, 1}, {1.5f, 1, 2}, {-2.0f, 1, 1}, {0.0f, 1, 0}, {1.5f, 2, 2}};
    // A width of exactly 0 leaves no ink, while 0.4 and -2 still show one row, and 1.5 gives two
    // rows at either scale.
    for (const auto& c : cases) {
        Dib dib(200, 100);
        {
            ScreenDevice device(dib.dc, 100, 50, c.scale);
            Stroke s;
            s.AppendPoint(Vec3{-20, 0, 0});
            s.AppendPoint(Vec3{20, 0, 0});
            s.width = c.width;
            s.colour = RgbColor{0, 0, 0};
            device.DrawStroke(s);
        }
        // Column 100 is the middle of the stroke, away from its end caps, and rows 40 to 60
        // surround its centre row 50.
        EXPECT_EQ(c.rows, dib.InkInColumn(100, 40, 60)) << c.width << " at " << c.scale;
    }
}

TEST(ScreenDeviceTest, ASinglePointStrokeShowsNothing)
{
    Dib dib(200, 100);
    {
        ScreenDevice device(dib.dc, 100, 50, 1.0f);
        Stroke s;
        s.AppendPoint(Vec3{0, 0, 0});
        s.width = 3.0f;
        device.DrawStroke(s);
    }
    EXPECT_EQ(0, dib.InkInColumn(100, 40, 60));
}

TEST(VectorDeviceTest, TriangleEdgesFollowTheEdgeFlags)
{
    RecordingDevice device;
    ScreenPolygon p = Polygon(Vec3{0, 0, 0}, Vec3{0, 10, 0}, Vec3{10, 0, 0});
    // 5 is binary 101: bit 0 draws c0 to c1 and bit 2 draws c2 to c0, while the clear bit 1 leaves
    // out c1 to c2.
    p.polygonFlags = 5;
    device.DrawTriangleEdges(p);
    ASSERT_EQ(2u, device.lines.size());
    EXPECT_EQ(10.0f, device.lines[0][1].y);  // c0 to c1
    EXPECT_EQ(10.0f, device.lines[1][0].x);  // c2 to c0
    EXPECT_EQ(0.0f, device.lines[1][1].x);
}

}  // namespace
