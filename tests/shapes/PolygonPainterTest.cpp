#include "shapes/PolygonPainter.h"
#include "imaging/PixWorld.h"
#include "imaging/PolygonServices.h"
#include "shapes/PolygonServicesInstall.h"
#include "shapes/PolygonStripScan.h"
#include "imaging/BlendPixelOver.h"
#include "imaging/FilterMatteEdge.h"
#include "imaging/KeptPixels.h"
#include "imaging/PixWorldBands.h"
#include "imaging/WorkerPool.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

uint32_t Pixel(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
{
    return a << 24 | r << 16 | g << 8 | b;
}

struct World {
    World(int width, int height, uint32_t value) : bounds{0, 0, int16_t(height), int16_t(width)}, image(&bounds)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.PixelRow(y)[x] = value;
    }
    uint32_t At(int y, int x) const { return image.PixelRow(y)[x]; }
    Rect bounds;
    PixWorld image;
};

void Paint(World& w, const std::vector<FloatPoint>& points, uint32_t colour, int16_t opacity, bool colourMode,
           PixWorld* mask = nullptr)
{
    TestHost host;
    PolygonPainter painter(&host, &w.image, points.data(), int32_t(points.size()), colour, opacity, mask, colourMode);
}

TEST(PolygonPainter, AlphaModeWritesTheCoverage)
{
    // Top at 10.25: row 10 covered 0.75; left edge at 2.5: column 2 covered 0.5; the corner 0.375.
    World w(10, 16, Pixel(1, 2, 3, 77));
    Paint(w, {{10.25f, 2.5f}, {10.25f, 7}, {14, 7}, {14, 2.5f}}, Pixel(50, 60, 70, 255), 255, false);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 10; ++x) {
            uint32_t alpha = 77;
            if (y >= 10 && y < 14 && x >= 2 && x < 7) {
                const float rowShare = y == 10 ? 0.75f : 1.0f;
                const float columnShare = x == 2 ? 0.5f : 1.0f;
                alpha = uint32_t(255 * rowShare * columnShare);
            }
            EXPECT_EQ(Pixel(1, 2, 3, alpha), w.At(y, x)) << "row " << y << " column " << x;
        }
}

// A polygon that ends in the row it starts in covers only its own height there: the first strip
// stops at the lowest point, not at the next whole row.
TEST(PolygonPainter, APolygonInsideOneRowCoversOnlyItsHeight)
{
    const struct {
        float top, bottom;
        uint32_t alpha;  // trunc(255 x height) in the whole columns
    } rows[] = {{10.25f, 10.75f, 127}, {10.0f, 10.5f, 127}, {10.5f, 11.0f, 127}, {10.125f, 10.25f, 31}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.top << " to " << row.bottom);
        World w(10, 16, Pixel(1, 2, 3, 0));
        Paint(w, {{row.top, 2}, {row.top, 7}, {row.bottom, 7}, {row.bottom, 2}}, Pixel(50, 60, 70, 255), 255,
              false);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 10; ++x) {
                const uint32_t alpha = y == 10 && x >= 2 && x < 7 ? row.alpha : 0;
                EXPECT_EQ(Pixel(1, 2, 3, alpha), w.At(y, x)) << "row " << y << " column " << x;
            }
    }
}

TEST(PolygonPainter, ColourModeBlendsByCoverageAndOpacity)
{
    World w(6, 3, Pixel(0, 0, 100, 255));
    // Opacity 200: whole pixels get coverage 200; the half column 2.5 gets trunc(200 x 0.5) = 100.
    Paint(w, {{0, 2.5f}, {0, 5}, {3, 5}, {3, 2.5f}}, Pixel(255, 0, 200, 0), 200, true);
    EXPECT_EQ(Pixel(0, 0, 100, 255), w.At(1, 1));
    EXPECT_EQ(Pixel((255 * 100) >> 8, 0, 100 + ((100 * 100) >> 8), 255), w.At(1, 2));
    EXPECT_EQ(Pixel((255 * 200) >> 8, 0, 100 + ((100 * 200) >> 8), 255), w.At(1, 3));
    EXPECT_EQ(Pixel(0, 0, 100, 255), w.At(1, 5));

    // Over a transparent destination the colour is copied with the coverage as its alpha.
    World clear(6, 3, 0);
    Paint(clear, {{0, 2.5f}, {0, 5}, {3, 5}, {3, 2.5f}}, Pixel(255, 0, 200, 0), 255, true);
    EXPECT_EQ(Pixel(255, 0, 200, 127), clear.At(0, 2));
    EXPECT_EQ(Pixel(255, 0, 200, 255), clear.At(0, 3));
}

TEST(PolygonPainter, MaskScalesCoverage)
{
    World mask(4, 2, Pixel(0, 0, 0, 255));
    mask.image.PixelRow(0)[1] = Pixel(0, 0, 0, 0);
    mask.image.PixelRow(0)[2] = Pixel(0, 0, 0, 128);
    World alpha(4, 2, Pixel(9, 9, 9, 99));
    Paint(alpha, {{0, 0}, {0, 4}, {2, 4}, {2, 0}}, 0, 255, false, &mask.image);
    EXPECT_EQ(Pixel(9, 9, 9, 254), alpha.At(0, 0));
    EXPECT_EQ(Pixel(9, 9, 9, 0), alpha.At(0, 1));
    EXPECT_EQ(Pixel(9, 9, 9, 127), alpha.At(0, 2));

    World colour(4, 2, Pixel(9, 9, 9, 255));
    Paint(colour, {{0, 0}, {0, 4}, {2, 4}, {2, 0}}, Pixel(0, 0, 0, 255), 255, true, &mask.image);
    EXPECT_EQ(Pixel(9, 9, 9, 255), colour.At(0, 1));
    // Coverage 127 towards black: 9 + ((-9 x 127) >> 8), an arithmetic shift: 9 - 5.
    EXPECT_EQ(Pixel(4, 4, 4, 255), colour.At(0, 2));
}

TEST(PolygonPainter, TriangleCoversHalfOfItsBox)
{
    // Right triangle over a 4 x 4 box: the diagonal pixels are half covered, those below full.
    World w(4, 4, 0);
    Paint(w, {{0, 0}, {4, 4}, {4, 0}}, 0, 255, false);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t expected = x < y ? 255 : (x == y ? 127 : 0);
            EXPECT_EQ(expected, w.At(y, x) >> 24) << "row " << y << " column " << x;
        }
}

TEST(PolygonPainter, FarPointsCostNoStrips)
{
    // Points a trillion rows or columns away: only the destination's rows and columns are visited.
    struct Case {
        std::vector<FloatPoint> points;
        int top, left, bottom, right;  // the covered pixels
    };
    const std::vector<Case> cases = {
        {{{-1e12f, 2}, {-1e12f, 6}, {10, 6}, {10, 2}}, 0, 2, 10, 6},
        {{{5, 2}, {5, 6}, {1e12f, 6}, {1e12f, 2}}, 5, 2, 20, 6},
        {{{0, -1e12f}, {0, 5}, {4, 5}, {4, -1e12f}}, 0, 0, 4, 5},
        {{{3, 1}, {3, 1e12f}, {7, 1e12f}, {7, 1}}, 3, 1, 7, 20},
        {{{-3e12f, -3e12f}, {-3e12f, 3e12f}, {3e12f, 3e12f}, {3e12f, -3e12f}}, 0, 0, 20, 20},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        World w(20, 20, 0);
        ASSERT_TRUE(bounded_run::FinishesWithin(10000, [&] { Paint(w, c.points, 0, 255, false); })) << "case " << i;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = y >= c.top && y < c.bottom && x >= c.left && x < c.right;
                EXPECT_EQ(inside ? 255u : 0u, w.At(y, x) >> 24) << "case " << i << " row " << y << " column " << x;
            }
    }
}

TEST(PolygonPainter, DegenerateInputPaintsNothing)
{
    const std::vector<std::vector<FloatPoint>> shapes = {
        {{3, 1}, {3, 8}, {3, 5}},                  // no height
        {{1, 4}, {8, 4}},                          // a line: the edges coincide
        {{1, 1}, {1, 8}, {std::numeric_limits<float>::quiet_NaN(), 4}},      // not a number
        {},
    };
    for (const auto& points : shapes) {
        World w(10, 10, 0);
        Paint(w, points, 0, 255, false);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                EXPECT_EQ(0u, w.At(y, x));
    }
}

// The painter as it was on one thread: one walk over all the destination's rows.
void PaintOneWalk(PixWorld& destination, const std::vector<FloatPoint>& points, uint32_t colour, int16_t opacity,
                  const PixWorld* mask, bool colourMode)
{
    const int rowEnd = std::min(destination.Height(), mask != nullptr ? mask->Height() : 1 << 20);
    const int right = std::min(destination.Width(), mask != nullptr ? mask->Width() : 1 << 20);
    PolygonStripWalker walker(points.data(), int(points.size()));
    walker.Walk(0, rowEnd, [&](int row, float dv, const EdgeCrossing* top, const EdgeCrossing* bottom) {
        if (StripEdgesCoincide(top[0].column, bottom[0].column, top[1].column, bottom[1].column))
            return;
        const StripGeometry g = MakeStripGeometry(top[0].column, bottom[0].column, top[1].column, bottom[1].column);
        uint32_t* d = destination.PixelRow(row);
        CoverStripColumns(g, dv, 0, right, [&](int column, float area, float, float, uint8_t) {
            int32_t coverage = CoverageOf(opacity, area);
            if (coverage == 0)
                return;
            if (mask != nullptr)
                coverage = (int32_t(mask->PixelRow(row)[column] >> 24) * coverage) >> 8;
            if (!colourMode) {
                d[column] = (d[column] & 0x00FFFFFFu) | (uint32_t(coverage) << 24);
            } else if (coverage != 0) {
                uint32_t p = (colour & 0x00FFFFFFu) | (uint32_t(coverage) << 24);
                BlendPixelOver(d + column, &p);
            }
        });
    });
}

// Cut into bands on the pool, down to bands of one row, every pixel is what one walk of all the
// rows paints: random convex polygons inside and reaching out of the image, with and without a
// mask, alpha and colour mode.
TEST(PolygonPainter, BandsOnThePoolPaintWhatOneWalkPaints)
{
    SetProcessorCountOverride(4);
    std::mt19937 random(4321);
    std::uniform_real_distribution<float> centre(-20.0f, 100.0f), radius(0.3f, 70.0f), turn(0.0f, 6.2831853f);
    std::uniform_int_distribution<uint32_t> word;
    const int width = 83, height = 97;
    World mask(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.image.PixelRow(y)[x] = word(random);
    for (int bandRows : {1, 3, 0}) {
        SetPixWorldBandRowsForTest(bandRows);
        TestHost host(4);
        ASSERT_NE(nullptr, host.GetWorkerPool());
        for (int i = 0; i < 60; ++i) {
            // Corners at rising angles round a centre: convex, 3 to 6 of them.
            const int count = 3 + i % 4;
            const float v0 = centre(random), h0 = centre(random), r = radius(random), start = turn(random);
            std::vector<FloatPoint> points;
            for (int k = 0; k < count; ++k) {
                const float a = start + 6.2831853f * (float(k) + 0.4f * float(word(random) % 100) / 100.0f) / float(count);
                points.push_back({v0 + r * std::sin(a), h0 + r * 1.3f * std::cos(a)});
            }
            const bool colourMode = i % 2 == 1;
            const PixWorld* m = i % 3 == 0 ? &mask.image : nullptr;
            const uint32_t colour = word(random);
            const int16_t opacity = int16_t(i % 5 == 0 ? 255 : word(random) % 256);
            World banded(width, height, 0), expected(width, height, 0);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    banded.image.PixelRow(y)[x] = expected.image.PixelRow(y)[x] = word(random);
            PaintOneWalk(expected.image, points, colour, opacity, m, colourMode);
            PolygonPainter painter(&host, &banded.image, points.data(), int32_t(points.size()), colour, opacity,
                                   const_cast<PixWorld*>(m), colourMode);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(expected.At(y, x), banded.At(y, x))
                        << "bands of " << bandRows << ", polygon " << i << ", row " << y << ", column " << x;
        }
    }
    SetPixWorldBandRowsForTest(0);
    SetProcessorCountOverride(0);
}

void MarkMatte(PixWorld* matte, int radiusX, int radiusY, bool)
{
    matte->PixelRow(0)[0] = Pixel(0, 0, 0, uint32_t(radiusX & 255));
}

TEST(PolygonServicesInstall, ThePaintersReachTheImagingCore)
{
    const PolygonServices saved = GetPolygonServices();
    InstallPolygonServices(MarkMatte);
    const PolygonServices& installed = GetPolygonServices();
    EXPECT_NE(nullptr, installed.fillPolygon);
    EXPECT_NE(nullptr, installed.distortPolygon);
    EXPECT_EQ(&MarkMatte, installed.filterMatteEdge);

    TestHost host;
    World w(4, 4, 0);
    const FloatPoint square[4] = {{1, 1}, {1, 3}, {3, 3}, {3, 1}};
    w.image.PaintPolygonArea(&host, square, 4, Pixel(10, 20, 30, 0), 255, nullptr, 1);
    EXPECT_EQ(Pixel(10, 20, 30, 255), w.At(2, 2));
    EXPECT_EQ(0u, w.At(0, 0));
    SetPolygonServices(saved);
}

// The soft painter's matte is a kept block: whatever colour and alpha it held before must not
// reach the painted pixels. A square on whole pixels, no softness: the colour inside, opaque over
// an opaque background, and the background untouched outside.
TEST(PolygonServicesInstall, ASoftPolygonPaintsOnlyItsInsideOverAMatteBlockLeftFullOfJunk)
{
    const PolygonServices saved = GetPolygonServices();
    InstallPolygonServices(FilterMatteEdgeOf);
    TestHost host;
    const uint32_t background = Pixel(5, 6, 7, 255);
    const uint32_t colour = Pixel(50, 60, 70, 255);
    World w(40, 30, background);
    {
        PixWorld junk(&w.bounds);
        ASSERT_TRUE(junk.HasPixels());
        std::memset(junk.pixels, 0xA5, size_t(40) * 30 * 4);
        GiveBackKeptPixels(junk);
    }
    const FloatPoint square[4] = {{10, 10}, {10, 30}, {20, 30}, {20, 10}};
    w.image.PaintSoftPolygon(&host, square, 4, colour, 255, 0.0f, nullptr);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = y >= 10 && y < 20 && x >= 10 && x < 30;
            ASSERT_EQ(inside ? colour : background, w.At(y, x)) << "row " << y << " column " << x;
        }
    FreeKeptPixels();
    SetPolygonServices(saved);
}

// The soft painters on the pool, whose filter hands each run of final matte rows to the paint at
// once, paint what one thread paints: convex polygons (the matte worked in their part) and crossed
// ones (the whole matte), narrow and wide softness, with and without a mask.
TEST(PolygonServicesInstall, SoftPolygonsOnThePoolPaintWhatOneThreadPaints)
{
    const PolygonServices saved = GetPolygonServices();
    InstallPolygonServices(FilterMatteEdgeOf);
    SetProcessorCountOverride(4);
    std::mt19937 random(1712);
    std::uniform_int_distribution<uint32_t> word;
    const int width = 120, height = 90;
    World mask(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mask.image.PixelRow(y)[x] = word(random);
    TestHost pooled(4), alone;
    ASSERT_NE(nullptr, pooled.GetWorkerPool());
    const std::vector<std::vector<FloatPoint>> polygons = {
        {{10.5f, 12.25f}, {4.0f, 80.0f}, {70.75f, 100.5f}, {80.0f, 20.0f}},
        {{-30.0f, -10.0f}, {-20.0f, 150.0f}, {120.0f, 130.0f}, {100.0f, -40.0f}},
        {{20.0f, 20.0f}, {20.0f, 90.0f}, {70.0f, 20.0f}, {70.0f, 90.0f}},  // crossed
    };
    for (float softness : {0.01f, 1.7f, 4.0f}) {
        for (size_t p = 0; p < polygons.size(); ++p) {
            for (int masked = 0; masked < 2; ++masked) {
                World shared(width, height, 0), expected(width, height, 0);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        shared.image.PixelRow(y)[x] = expected.image.PixelRow(y)[x] = word(random);
                const uint32_t colour = word(random) | 0xFF000000u;
                const int16_t opacity = int16_t(word(random) % 256);
                PixWorld* m = masked != 0 ? &mask.image : nullptr;
                const std::vector<FloatPoint>& points = polygons[p];
                const int16_t count = int16_t(points.size());
                expected.image.PaintSoftPolygon(&alone, points.data(), count, colour, opacity, softness, m);
                shared.image.PaintSoftPolygon(&pooled, points.data(), count, colour, opacity, softness, m);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(expected.At(y, x), shared.At(y, x)) << "softness " << softness << ", polygon " << p
                                                                      << ", mask " << masked << ", row " << y
                                                                      << ", column " << x;
            }
        }
    }
    SetProcessorCountOverride(0);
    FreeKeptPixels();
    SetPolygonServices(saved);
}

}  // namespace
