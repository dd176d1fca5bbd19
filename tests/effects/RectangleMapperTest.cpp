// The rectangle mapper's classes, footprints, offsets and spans, worked by hand.
#include "effects/rectangle/RectangleMapper.h"
#include "imaging/ReferenceRandom.h"
#include "tests/effects/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct Quad {
    FloatPoint p[4];
};

Quad Upright(float top, float left, float bottom, float right)
{
    return Quad{{{top, left}, {top, right}, {bottom, right}, {bottom, left}}};
}

// A source of width x height (its pixels are not read).
PixWorld Source(int width, int height)
{
    PixWorld w;
    w.bounds = Rect{0, 0, int16_t(height), int16_t(width)};
    return w;
}

// The mapped source position of destination point (row, column), less the footprint's origin.
void ExpectMaps(RectangleMapper& m, int32_t row, int32_t column, float v, float h)
{
    m.SetRow(row);
    EXPECT_NEAR(v, m.SourceV(column) / 256.0f - m.originV, 2.0f / 256.0f) << row << ", " << column;
    EXPECT_NEAR(h, m.SourceH(column) / 256.0f - m.originH, 2.0f / 256.0f) << row << ", " << column;
}

}  // namespace

TEST(RectangleMapper, IdentityQuad)
{
    const PixWorld source = Source(20, 12);
    const Quad q = Upright(0, 0, 12, 20);
    RectangleMapper m(q.p, source, 12, 20);
    EXPECT_EQ(0, m.quadClass);
    EXPECT_EQ(0, m.rotated);
    EXPECT_EQ(0, m.tooLarge);
    int32_t w, h;
    int64_t area;
    m.GetFootprint(&w, &h, &area);
    EXPECT_EQ(256, w);
    EXPECT_EQ(256, h);
    EXPECT_EQ(65536, area);
    EXPECT_EQ(0.0f, m.originV);
    EXPECT_EQ(0.0f, m.originH);
    for (int32_t c = 0; c <= 20; ++c) {
        EXPECT_EQ(256 * c, m.columnH[c]);
        EXPECT_EQ(0, m.columnV[c]);
    }
    for (int32_t row = 0; row < 12; ++row) {
        m.SetRow(row);
        m.SetRowSpan(row);
        EXPECT_EQ(256 * row, m.rowVBase);
        EXPECT_EQ(0, m.rowHBase);
        EXPECT_EQ(0, m.spanFirst);
        EXPECT_EQ(20, m.spanEnd);
    }
}

TEST(RectangleMapper, UprightFootprintsGrowToOnePixelAboutTheirCentre)
{
    const PixWorld source = Source(10, 8);
    const struct {
        Quad quad;
        float originV, originH;
        int32_t height, width;
    } cases[] = {
        {Upright(0, 0, 16, 20), -0.25f, -0.25f, 256, 256},  // twice the size: half a pixel each
        {Upright(0, 0, 4, 5), 0.0f, 0.0f, 512, 512},        // half the size: two pixels each
        {Upright(0, 10, 8, 0), 0.0f, -1.0f, 256, 256},      // mirrored: the scale -1
        {Upright(0, 20, 16, 0), -0.25f, -0.75f, 256, 256},  // mirrored at half: -0.5 - 0.25
    };
    for (const auto& c : cases) {
        RectangleMapper m(c.quad.p, source, 30, 30);
        EXPECT_FLOAT_EQ(c.originV, m.originV);
        EXPECT_FLOAT_EQ(c.originH, m.originH);
        EXPECT_EQ(c.height, m.footprintHeight);
        EXPECT_EQ(c.width, m.footprintWidth);
    }
    // The mirrored quad: destination pixel c sees source pixel 9 - c.
    const Quad mirrored = Upright(0, 10, 8, 0);
    RectangleMapper m(mirrored.p, source, 8, 10);
    m.SetRow(0);
    for (int32_t c = 0; c < 10; ++c)
        EXPECT_EQ(256 * (9 - c), m.SourceH(c)) << c;
}

TEST(RectangleMapper, OffsetsAndStepsAreInSourcePixels)
{
    // The source twice the destination's size in each direction.
    const PixWorld source = Source(40, 20);
    const Quad upright = Upright(0, 0, 10, 20);
    RectangleMapper m(upright.p, source, 10, 20);
    EXPECT_EQ(512, m.footprintWidth);
    EXPECT_EQ(512, m.footprintHeight);
    ExpectMaps(m, 0, 0, 0, 0);
    ExpectMaps(m, 0, 20, 0, 40);
    ExpectMaps(m, 10, 20, 20, 40);
    ExpectMaps(m, 10, 0, 20, 0);
    ExpectMaps(m, 5, 7, 10, 14);

    // A quarter-turned placement: the image's top edge runs down the destination's column 10.
    const Quad turned{{{0, 10}, {10, 10}, {10, 0}, {0, 0}}};
    RectangleMapper t(turned.p, source, 10, 20);
    EXPECT_EQ(1, t.quadClass);
    ExpectMaps(t, 0, 10, 0, 0);
    ExpectMaps(t, 10, 10, 0, 40);
    ExpectMaps(t, 10, 0, 20, 40);
    ExpectMaps(t, 0, 0, 20, 0);

    // A diamond (turned by 45 degrees): every corner lands on its source corner.
    const Quad diamond{{{0, 10}, {10, 20}, {20, 10}, {10, 0}}};
    RectangleMapper d(diamond.p, source, 21, 21);
    EXPECT_EQ(2, d.quadClass);
    EXPECT_EQ(1, d.rotated);
    // Per destination row (1, 2) and per column (-1, 2) source pixels: the box 2 x 4.
    EXPECT_EQ(512, d.footprintHeight);
    EXPECT_EQ(1024, d.footprintWidth);
    EXPECT_FLOAT_EQ(-1.0f, d.originV);
    EXPECT_FLOAT_EQ(0.0f, d.originH);
    ExpectMaps(d, 0, 10, 0, 0);
    ExpectMaps(d, 10, 20, 0, 40);
    ExpectMaps(d, 20, 10, 20, 40);
    ExpectMaps(d, 10, 0, 20, 0);
}

TEST(RectangleMapper, SpansOfUprightAndTurnedRectangles)
{
    const PixWorld source = Source(10, 10);
    const Quad box = Upright(2.5f, 3.0f, 6.2f, 9.5f);
    RectangleMapper m(box.p, source, 12, 16);
    const struct {
        int32_t row, first, end;
    } upright[] = {{1, 16, 0}, {2, 3, 10}, {6, 3, 10}, {7, 16, 0}, {11, 16, 0}};
    for (const auto& c : upright) {
        m.SetRowSpan(c.row);
        EXPECT_EQ(c.first, m.spanFirst) << c.row;
        EXPECT_EQ(c.end, m.spanEnd) << c.row;
    }

    // The top corner lies inside pixel row 0: only the line v = 1 crosses, at 9.5 and 10.5.
    const Quad diamond{{{0.5f, 10}, {10.5f, 20}, {20.5f, 10}, {10.5f, 0}}};
    RectangleMapper d(diamond.p, source, 24, 18);
    const struct {
        int32_t row, first, end;
    } turned[] = {{0, 9, 11}, {5, 4, 16}, {10, 0, 18}, {20, 9, 11}, {21, 18, 0}, {-3, 18, 0}};
    for (const auto& c : turned) {
        d.SetRowSpan(c.row);
        EXPECT_EQ(c.first, d.spanFirst) << c.row;
        EXPECT_EQ(c.end, d.spanEnd) << c.row;
    }
}

TEST(RectangleMapper, CrossingsOfTurnedRectanglesAreTheOverlapOfTheirTwoSlabs)
{
    // Small rectangles whose four crossing values lie within one pixel of one another.
    ReferenceRandom random(11);
    int crossed = 0;
    for (int i = 0; i < 2000; ++i) {
        const float angle = 0.1f + float(random.Next() % 1000) / 1000.0f * 1.3f;
        const float a = 0.2f + float(random.Next() % 100) / 100.0f;
        const float b = 0.2f + float(random.Next() % 100) / 100.0f;
        const float cv = 5.0f, ch = 5.0f;
        const float ux = std::cos(angle), uy = std::sin(angle);
        Quad q;
        q.p[0] = {cv, ch};
        q.p[1] = {cv + a * uy, ch + a * ux};
        q.p[2] = {cv + a * uy + b * ux, ch + a * ux - b * uy};
        q.p[3] = {cv + b * ux, ch - b * uy};
        const float y = cv + float(random.Next() % 1000) / 1000.0f * 1.5f;
        float out[2];
        uint8_t crosses = 0;
        IntersectRectangleRow(q.p, y, out, &crosses);
        // The line crosses edges q0-q3 and q1-q2 (one slab) and q0-q1, q3-q2 (the other).
        const float m = (q.p[1].v - q.p[0].v) / (q.p[1].h - q.p[0].h);
        const float sa = q.p[0].h + m * (q.p[0].v - y), sb = q.p[1].h + m * (q.p[1].v - y);
        const float sc = q.p[0].h - (q.p[0].v - y) / m, sd = q.p[3].h - (q.p[3].v - y) / m;
        const float low = std::max(std::min(sa, sb), std::min(sc, sd));
        const float high = std::min(std::max(sa, sb), std::max(sc, sd));
        if (low > high) {
            EXPECT_EQ(0, crosses);
            continue;
        }
        ASSERT_EQ(1, crosses);
        ASSERT_FLOAT_EQ(low, out[0]);
        ASSERT_FLOAT_EQ(high, out[1]);
        ++crossed;
    }
    EXPECT_GT(crossed, 500);
    EXPECT_EQ(0, CompareFloats(5.2f, 5.9f));
    EXPECT_EQ(-1, CompareFloats(4.5f, 5.9f));
}

TEST(RectangleMapper, ClassesTooLargeFootprintsAndDegenerateQuads)
{
    const PixWorld source = Source(10, 10);
    const struct {
        Quad quad;
        uint8_t kind;
    } cases[] = {
        {Upright(1, 1, 5, 8), 0},
        {Quad{{{0, 10}, {10, 10}, {10, 0}, {0, 0}}}, 1},
        {Quad{{{0, 10}, {10, 20}, {20, 10}, {10, 0}}}, 2},
        {Quad{{{0, 2}, {0, 8}, {6, 10}, {6, 0}}}, 3},   // a trapezoid
        {Quad{{{0, 0}, {0, 10}, {6, 14}, {6, 4}}}, 3},  // a parallelogram
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, ClassifyQuad(c.quad.p, 0.0001f, 0.001f));

    // Four hundred source pixels on one destination pixel: nothing is mapped.
    const PixWorld large = Source(400, 400);
    const Quad tiny = Upright(3, 3, 4, 4);
    RectangleMapper m(tiny.p, large, 10, 10);
    EXPECT_EQ(1, m.tooLarge);
    m.SetRowSpan(3);
    EXPECT_EQ(10, m.spanFirst);
    EXPECT_EQ(0, m.spanEnd);

    // A quad of no height over a wide source: its height is taken as a five-hundredth of the
    // source (0.2), in the footprint and in the steps alike: 10 / 0.2 = 50 source rows per row.
    const PixWorld wide = Source(100, 10);
    const Quad flat = Upright(4, 0, 4, 50);
    RectangleMapper f(flat.p, wide, 10, 60);
    EXPECT_EQ(0, f.tooLarge);
    EXPECT_EQ(12800, f.footprintHeight);
    f.SetRow(5);
    EXPECT_EQ(12800, f.rowVBase);
    f.SetRowSpan(4);
    EXPECT_EQ(0, f.spanFirst);
    EXPECT_EQ(50, f.spanEnd);
}

TEST(RectangleMapper, AParallelogramIsMappedThroughItsCornersAndSpannedByItsEdges)
{
    const PixWorld source = Source(20, 12);
    const Quad q{{{0, 0}, {0, 10}, {6, 14}, {6, 4}}};
    RectangleMapper m(q.p, source, 8, 16);
    EXPECT_EQ(3, m.quadClass);
    ExpectMaps(m, 0, 0, 0, 0);
    ExpectMaps(m, 0, 10, 0, 20);
    ExpectMaps(m, 6, 14, 12, 20);
    ExpectMaps(m, 6, 4, 12, 0);
    // Row 2 lies between v = 2 and 3: the left edge at h = 4/3 .. 2, the right at 34/3 .. 12.
    m.SetRowSpan(2);
    EXPECT_EQ(1, m.spanFirst);
    EXPECT_EQ(12, m.spanEnd);
    m.SetRowSpan(6);
    EXPECT_EQ(4, m.spanFirst);  // only the bottom edge, 4 .. 14
    EXPECT_EQ(14, m.spanEnd);
    m.SetRowSpan(7);
    EXPECT_EQ(16, m.spanFirst);
    EXPECT_EQ(0, m.spanEnd);
}
