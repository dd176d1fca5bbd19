/*
 * Draws small images through the distorter, the span sampler and the soft polygon painters, and
 * compares the resulting pixels with values worked out by hand or with a second way of painting.
 * Most distorter cases build a World, fill it, set a DrawArgs and go through Distort, with a
 * quality of 1 or 2 choosing between point and area sampling. The pool cases repeat a drawing on
 * several threads and expect the same image. The soft painter cases change services, kept blocks
 * and the pool gate that outlive a test, so these are put back or set to their default before the
 * test ends.
 */
#include "shapes/PolygonDistorter.h"
#include "imaging/FilterMatteEdge.h"
#include "imaging/JobBatch.h"
#include "imaging/KeptPixels.h"
#include "imaging/PixWorld.h"
#include "imaging/PolygonServices.h"
#include "shapes/BaseLight.h"
#include "shapes/PixRow.h"
#include "shapes/PolygonServicesInstall.h"
#include "tests/support/BoundedRun.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Blue is the lowest byte and alpha the highest. Arguments are not masked, so a value above 255
// would spill into the next channel.
uint32_t Pixel(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
{
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t AlphaOf(uint32_t p)
{
    return p >> 24;
}

// An owned, bottom-up world of width x height.
struct World {
    // Members are initialised in the order they are declared, so bounds must stay before image,
    // whose constructor reads it. The rectangle runs top, left, bottom, right.
    World(int width, int height) : bounds{0, 0, int16_t(height), int16_t(width)}, image(&bounds) {}
    Rect bounds;
    PixWorld image;
};

using pixworld_test::Fill;
using pixworld_test::Pixels;

// Different bytes everywhere, alpha included (xorshift, seeded).
void FillNoise(PixWorld& w, uint32_t seed, bool opaque)
{
    // A seed of 0 would stay 0 and fill the world with zeros, so callers pass other values.
    uint32_t s = seed;
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            w.PixelRow(y)[x] = opaque ? (s | 0xFF000000u) : s;
        }
}

// Corners go top left, top right, bottom right, bottom left. Source and destination quads both use
// this order, which maps each corner to its counterpart without turning the image.
void Quad(FloatPoint* q, float top, float left, float bottom, float right)
{
    q[0] = {top, left};
    q[1] = {top, right};
    q[2] = {bottom, right};
    q[3] = {bottom, left};
}

// The defaults draw at full opacity, blend by the sample's own alpha and sample areas, without
// fill, mask or light. A test changes only what it is about.
struct DrawArgs {
    int16_t opacity = 255;
    int16_t alphaMode = 1;
    int16_t alphaOnly = 0;
    bool useFill = false;
    uint32_t fill = 0;
    PixWorld* mask = nullptr;
    BaseLight* light = nullptr;
    int16_t quality = 2;
};

// The drawing happens inside the constructor, so the object can go as soon as it is made.
void Distort(Host& host, const PixWorld& source, PixWorld& destination, const FloatPoint* from, const FloatPoint* to,
             const DrawArgs& a)
{
    PolygonDistorter distorter(&host, &source, &destination, from, to, a.opacity, a.alphaMode, a.alphaOnly, a.useFill,
                               a.fill, a.mask, a.light, a.quality);
}

TEST(PolygonDistorter, SourceRectangleOnWholePixelsReproducesTheSource)
{
    // Every column has area 1 and every footprint is one source pixel, in both qualities.
    for (int16_t quality : {int16_t(1), int16_t(2)}) {
        TestHost host;
        World source(7, 5);
        World destination(7, 5);
        // The source is opaque because the default mode blends; with random alpha the cleared
        // destination would show through and the images could not be equal.
        FillNoise(source.image, 1234, true);
        Fill(destination.image, 0);
        FloatPoint quad[4];
        Quad(quad, 0, 0, 5, 7);
        DrawArgs args;
        args.quality = quality;
        Distort(host, source.image, destination.image, quad, quad, args);
        EXPECT_EQ(Pixels(source.image), Pixels(destination.image)) << "quality " << quality;
    }
}

TEST(PolygonDistorter, StretchThroughTheImagingCoreCopiesEvenTransparentPixels)
{
    // The installed services are shared by the whole program. They are saved here and put back at
    // the end so later tests find what they expect.
    const PolygonServices saved = GetPolygonServices();
    InstallPolygonServices(nullptr);
    TestHost host;
    World source(9, 6);
    World destination(9, 6);
    FillNoise(source.image, 99, false);
    // An opaque background shows the difference between copying and blending: a blended
    // transparent pixel would leave this colour standing.
    Fill(destination.image, Pixel(1, 2, 3, 255));
    destination.image.StretchFrom(&host, &source.image);
    EXPECT_EQ(Pixels(source.image), Pixels(destination.image));
    SetPolygonServices(saved);
}

TEST(PolygonDistorter, TopEdgeAtAQuarterRowCoversThreeQuartersOfIt)
{
    TestHost host;
    World source(10, 10);
    World destination(12, 20);
    Fill(source.image, Pixel(10, 20, 30, 255));
    Fill(destination.image, Pixel(5, 6, 7, 0));
    FloatPoint from[4];
    FloatPoint to[4];
    Quad(from, 0, 0, 10, 10);
    Quad(to, 10.25f, 2, 15, 8);
    DrawArgs args;
    args.alphaMode = 0;  // alpha 255 whatever the sample
    args.alphaOnly = 1;
    Distort(host, source.image, destination.image, from, to, args);

    // Coverage trunc(255 x 0.75) = 191 scales the alpha 255 of the pixel.
    const uint32_t rowTen = (255u * 191u) >> 8;
    // Row 10 comes to 48705 >> 8 = 190. Rows 11 to 14 keep 255, since full coverage is not scaled.
    // The quad ends exactly at row 15, which therefore stays at 0.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 12; ++x) {
            const uint32_t p = destination.image.PixelRow(y)[x];
            uint32_t expected = 0;
            if (x >= 2 && x < 8 && y == 10)
                expected = rowTen;
            else if (x >= 2 && x < 8 && y > 10 && y < 15)
                expected = 255;
            EXPECT_EQ(expected, AlphaOf(p)) << "row " << y << " column " << x;
            // Alpha only: the colour bytes stay.
            EXPECT_EQ(Pixel(5, 6, 7, 0), p & 0x00FFFFFFu) << "row " << y << " column " << x;
        }
}

TEST(PolygonDistorter, NarrowQuadAveragesAHundredSourceColumnsPerPixel)
{
    TestHost host;
    World source(300, 4);
    World destination(3, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 300; ++x)
            source.image.PixelRow(y)[x] = Pixel(x < 150 ? 0 : 255, 40, 0, 255);
    Fill(destination.image, 0);
    FloatPoint from[4];
    FloatPoint to[4];
    Quad(from, 0, 0, 4, 300);
    Quad(to, 0, 0, 4, 3);
    DrawArgs args;
    // Copy mode writes the average itself, so the numbers below test the sampling without any
    // blending.
    args.alphaMode = 3;
    Distort(host, source.image, destination.image, from, to, args);
    // Pixel 1 covers columns 100 to 200: 50 x 255 x 256 x 256 / ((100 x 65536 x 255) >> 8) = 128.
    // A uniform 40 stays 40; a uniform 255 is limited to 255.
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Pixel(0, 40, 0, 255), destination.image.PixelRow(y)[0]);
        EXPECT_EQ(Pixel(128, 40, 0, 255), destination.image.PixelRow(y)[1]);
        EXPECT_EQ(Pixel(255, 40, 0, 255), destination.image.PixelRow(y)[2]);
    }
}

TEST(PolygonDistorter, PartlyCoveredEdgePixels)
{
    // Left edge at column 2.5: column 2 has area 0.5, coverage 127.
    TestHost host;
    World source(4, 4);
    Fill(source.image, Pixel(200, 100, 0, 255));
    FloatPoint from[4];
    FloatPoint to[4];
    Quad(from, 0, 0, 4, 4);
    Quad(to, 0, 2.5f, 4, 6);
    const uint32_t background = Pixel(0, 0, 100, 255);

    // Copy mode replaces the edge pixel whole.
    World copied(8, 4);
    Fill(copied.image, background);
    DrawArgs copy;
    copy.alphaMode = 3;
    Distort(host, source.image, copied.image, from, to, copy);
    // Half covered, yet replaced with the full source pixel. Columns 1 and 6 lie just outside the
    // quad, which ends at 6, and keep the background.
    EXPECT_EQ(Pixel(200, 100, 0, 255), copied.image.PixelRow(1)[2]);
    EXPECT_EQ(background, copied.image.PixelRow(1)[1]);
    EXPECT_EQ(background, copied.image.PixelRow(1)[6]);

    // Blending: alpha (255 x 127) >> 8 = 126 over the opaque background, and the fill colour's
    // B, G, R in place of the sample's.
    World blended(8, 4);
    Fill(blended.image, background);
    DrawArgs blend;
    blend.useFill = true;
    blend.fill = Pixel(0, 0, 255, 9);
    Distort(host, source.image, blended.image, from, to, blend);
    const uint32_t edge = blended.image.PixelRow(1)[2];
    EXPECT_EQ(255u, AlphaOf(edge));
    // Red moves from 100 towards the fill's 255 by (155 x 126) >> 8 = 76, which makes 176. The
    // fill's own alpha of 9 plays no part.
    EXPECT_EQ(100u + (((255 - 100) * 126) >> 8), (edge >> 16) & 255);
    EXPECT_EQ(Pixel(0, 0, 255, 255), blended.image.PixelRow(1)[3]);
}

TEST(PolygonDistorter, MaskAlphaScalesCoverageAndZeroProtects)
{
    TestHost host;
    World source(4, 4);
    World destination(4, 4);
    World mask(4, 4);
    Fill(source.image, Pixel(255, 255, 255, 255));
    Fill(destination.image, Pixel(0, 0, 0, 255));
    Fill(mask.image, Pixel(0, 0, 0, 255));
    // Column 1 is closed, column 2 half open, and columns 0 and 3 keep the full mask.
    for (int y = 0; y < 4; ++y) {
        mask.image.PixelRow(y)[1] = 0;
        mask.image.PixelRow(y)[2] = Pixel(0, 0, 0, 128);
    }
    FloatPoint quad[4];
    Quad(quad, 0, 0, 4, 4);
    DrawArgs args;
    args.mask = &mask.image;
    Distort(host, source.image, destination.image, quad, quad, args);
    for (int y = 0; y < 4; ++y) {
        // Mask 255 still scales: coverage (255 x 255) >> 8 = 254, alpha 253, 0 + ((255 x 253) >> 8).
        EXPECT_EQ(Pixel(252, 252, 252, 255), destination.image.PixelRow(y)[0]);
        EXPECT_EQ(Pixel(0, 0, 0, 255), destination.image.PixelRow(y)[1]);
        // Coverage (128 x 255) >> 8 = 127, alpha (255 x 127) >> 8 = 126: 0 + ((255 x 126) >> 8).
        EXPECT_EQ(Pixel(125, 125, 125, 255), destination.image.PixelRow(y)[2]);
    }
}

TEST(PolygonDistorter, NearestSpansStayInsideTheDestinationColumns)
{
    TestHost host;
    World source(4, 4);
    Fill(source.image, Pixel(9, 9, 9, 255));
    FloatPoint from[4];
    FloatPoint to[4];
    Quad(from, 0, 0, 4, 4);
    // The quad reaches 30 columns past the left side and 32 past the right, so the spans have to
    // be cut before anything is written.
    Quad(to, 0, -30, 3, 40);
    DrawArgs args;
    args.quality = 1;

    // A world over the middle of a larger buffer: nothing may land in the guard rows around it.
    std::vector<uint32_t> buffer(8 * 5, 0);
    // The view covers rows 1 to 3 of the five in the buffer, which leaves entries 0 to 7 and 32 to
    // 39 as guards.
    PixWorld view(8, 3, buffer.data() + 8, 0);
    Distort(host, source.image, view, from, to, args);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(0u, buffer[i]) << i;
        EXPECT_EQ(0u, buffer[32 + i]) << i;
    }
    for (int i = 8; i < 32; ++i)
        EXPECT_EQ(Pixel(9, 9, 9, 255), buffer[i]) << i;

    // Bounds starting right of the buffer's first column: columns left of them stay.
    World shifted(8, 3);
    Fill(shifted.image, 0);
    // The bounds now run from column 3 to 11 while the pixels still have 8 columns. Drawing is
    // held to what both allow, columns 3 to 7.
    Rect moved = {0, 3, 3, 11};
    shifted.image.bounds = moved;
    Distort(host, source.image, shifted.image, from, to, args);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(x < 3 ? 0u : Pixel(9, 9, 9, 255), shifted.image.PixelRow(1)[x]) << x;
}

TEST(PolygonDistorter, TooTallFirstEdgeAndEmptyQuadsDrawNothing)
{
    TestHost host;
    World source(4, 2);
    World destination(8, 8);
    Fill(source.image, Pixel(9, 9, 9, 255));
    Fill(destination.image, 0);
    FloatPoint from[4];
    Quad(from, 0, 0, 2, 4);
    FloatPoint tall[4];
    // The source is 2 rows high, so the limit is 20 and an edge of 21 is just past it.
    Quad(tall, 0, 0, 21, 4);  // more than ten source heights
    FloatPoint flat[4];
    Quad(flat, 3, 0, 3, 8);
    FloatPoint endless[4];
    Quad(endless, 0, 0, 8, 8);
    // One corner at infinity gives edges without a finite height; such a quad has to be refused
    // and not walked row by row.
    endless[2].v = std::numeric_limits<float>::infinity();
    DrawArgs args;
    for (const FloatPoint* q : {tall, flat, endless})
        Distort(host, source.image, destination.image, from, q, args);
    for (uint32_t p : Pixels(destination.image))
        EXPECT_EQ(0u, p);
}

// A light that marks every pixel it shades, so shading can be seen.
class MarkingLight : public BaseLight {
public:
    MarkingLight() { effectFlags[kHasDiffuse] = 1; }
    // Area sampling hands the light a cell and point sampling hands it a point. Blue for one and
    // green for the other tell which was called, and keeping alpha lets the pixel blend as before.
    void ShadeCell(uint32_t* pixel, float, float, float, float) const override { *pixel = (*pixel & 0xFF000000u) | 0x0000FF; }
    void ShadePoint(uint32_t* pixel, float, float) const override { *pixel = (*pixel & 0xFF000000u) | 0x00FF00; }
};

TEST(PolygonDistorter, WorkerPoolGivesTheSameImageAsTheCallingThread)
{
    // A tilted quad with partial edges, a mask and a light, in both qualities.
    World source(40, 30);
    // The mask has the size of the destination, not of the source, because it is looked up by
    // destination pixel.
    World mask(64, 48);
    FillNoise(source.image, 7, false);
    FillNoise(mask.image, 8, false);
    FloatPoint from[4];
    Quad(from, 0, 0, 30, 40);
    const FloatPoint to[4] = {{2.3f, 10.6f}, {8.1f, 55.2f}, {45.7f, 47.9f}, {38.4f, 3.2f}};
    MarkingLight light;
    for (int16_t quality : {int16_t(1), int16_t(2)}) {
        for (BaseLight* shade : {static_cast<BaseLight*>(nullptr), static_cast<BaseLight*>(&light)}) {
            DrawArgs args;
            args.quality = quality;
            args.mask = &mask.image;
            args.light = shade;
            World alone(64, 48);
            FillNoise(alone.image, 3, false);
            World pooled(64, 48);
            FillNoise(pooled.image, 3, false);
            // Kept to show below that the drawing changed something; two untouched images would
            // also be equal and prove nothing.
            const std::vector<uint32_t> before = Pixels(alone.image);

            TestHost single(1);
            single.SetMultiprocessing(true);
            // A host for one processor offers no pool even with multiprocessing on, so this
            // drawing runs on the calling thread and serves as the reference.
            ASSERT_EQ(nullptr, single.GetWorkerPool());
            Distort(single, source.image, alone.image, from, to, args);
            EXPECT_NE(before, Pixels(alone.image));

            TestHost four(4);
            four.SetMultiprocessing(true);
            ASSERT_NE(nullptr, four.GetWorkerPool());
            // The time limit turns a wait that never ends into a failed test instead of a hung
            // suite.
            ASSERT_TRUE(bounded_run::FinishesWithin(20000, [&] { Distort(four, source.image, pooled.image, from, to, args); }));
            EXPECT_EQ(Pixels(alone.image), Pixels(pooled.image)) << "quality " << quality;

            // Strips the pool refuses run here and are not waited for.
            World refused(64, 48);
            FillNoise(refused.image, 3, false);
            // The next five posts fail. The caller must draw those strips itself and must not
            // count them among the ones it waits for, or it would never come back.
            SetJobPostFailuresForTest(5);
            ASSERT_TRUE(bounded_run::FinishesWithin(20000, [&] { Distort(four, source.image, refused.image, from, to, args); }));
            // Failures that were not used up would otherwise hit the pool drawing of the next
            // pass.
            SetJobPostFailuresForTest(0);
            EXPECT_EQ(Pixels(alone.image), Pixels(refused.image)) << "quality " << quality;
        }
    }
}

TEST(PolygonDistorter, LightShadesOnlyWhenOneOfItsFlagsIsSet)
{
    TestHost host;
    World source(4, 4);
    Fill(source.image, Pixel(9, 9, 9, 255));
    FloatPoint quad[4];
    Quad(quad, 0, 0, 4, 4);
    MarkingLight light;
    for (int16_t quality : {int16_t(1), int16_t(2)}) {
        DrawArgs args;
        args.quality = quality;
        args.light = &light;
        World lit(4, 4);
        Fill(lit.image, 0);
        Distort(host, source.image, lit.image, quad, quad, args);
        // Point sampling gives the green mark and area sampling the blue one, so this also checks
        // that each quality calls its own shading method.
        EXPECT_EQ(quality == 1 ? Pixel(0, 255, 0, 255) : Pixel(255, 0, 0, 255), lit.image.PixelRow(2)[2]);

        // With its only flag cleared the light is still passed in, but the source colour must come
        // out untouched. The flag is set again below because both passes share the light.
        light.effectFlags[BaseLight::kHasDiffuse] = 0;
        World plain(4, 4);
        Fill(plain.image, 0);
        Distort(host, source.image, plain.image, quad, quad, args);
        EXPECT_EQ(Pixel(9, 9, 9, 255), plain.image.PixelRow(2)[2]);
        light.effectFlags[BaseLight::kHasDiffuse] = 1;
    }
}

TEST(PixRowSampling, ResampleSpanFixed)
{
    World source(4, 3);
    // Blue is 10 x column + row, different for each of the twelve pixels, so a wrong row or column
    // shows in the result.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            source.image.PixelRow(y)[x] = Pixel(uint32_t(10 * x + y), 200, 254, 255);
    PixRow rows;
    GetPixRowAddress(source.image, &rows, 0);
    EXPECT_EQ(source.image.PixelRow(0), reinterpret_cast<uint32_t*>(rows.address));
    // The step is in bytes: four pixels of four bytes, negative because each following row lies
    // earlier in memory.
    EXPECT_EQ(-4 * 4, rows.step);  // bottom-up
    EXPECT_EQ(4, rows.width);

    // A one-pixel rectangle on the grid gives that pixel.
    uint32_t out = 0;
    // Arguments are column start, column span, row start and row span in 16.16, so this reads
    // column 2 of row 1, whose blue is 21.
    ResampleSpanFixed(&out, rows, 2 << 16, 1 << 16, 1 << 16, 1 << 16);
    EXPECT_EQ(source.image.PixelRow(1)[2], out);

    // 2 x 2 at (1, 0): B = (10 + 20 + 11 + 21) x 256 x 256 / ((4 x 65536 x 255) >> 8) = 15.56.
    ResampleSpanFixed(&out, rows, 1 << 16, 2 << 16, 0, 2 << 16);
    EXPECT_EQ(Pixel(15, 200, 254, 255), out);

    // Four corners as (v, h) pairs: (0, 1), (2, 3), (1, 2) and (0.5, 1.5). Their bounds are rows 0
    // to 2 and columns 1 to 3, the rectangle sampled just above, so the same pixel is expected.
    const float box[8] = {0.0f, 1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 0.5f, 1.5f};
    MapQuadToWorld(&out, source.image, box);
    EXPECT_EQ(Pixel(15, 200, 254, 255), out);
}

TEST(PixRowSampling, LargeFootprintsDoNotWrap)
{
    // 300 x 300 pixels of 255: a channel sum of 255 x 90000 x 256, beyond 32 bits.
    World source(300, 300);
    Fill(source.image, Pixel(255, 128, 0, 255));
    PixRow rows;
    GetPixRowAddress(source.image, &rows, 0);
    uint32_t out = 0;
    // The sum is 255 x 90000 x 256 = 5875200000, against a 32-bit limit of 4294967295. The area in
    // 16.16, 90000 x 65536 = 5898240000, is beyond it as well. Each span alone, 300 x 65536, still
    // fits.
    ResampleSpanFixed(&out, rows, 0, 300 << 16, 0, 300 << 16);
    EXPECT_EQ(Pixel(255, 128, 0, 255), out);
}

TEST(PixRowSampling, FixedConversionRoundsToNearest)
{
    EXPECT_EQ(65536, FloatToFixed16(1.0));
    // Three quarters of a unit goes up to 1 where cutting off would give 0; the quarter below goes
    // down.
    EXPECT_EQ(1, FloatToFixed16(1.0 / 65536.0 * 0.75));
    EXPECT_EQ(0, FloatToFixed16(1.0 / 65536.0 * 0.25));
    EXPECT_EQ(-98304, FloatToFixed16(-1.5));
}

}  // namespace

// The soft painters' matte and the edge filter's scratch come from the kept blocks: whatever an
// earlier user left there must not show in what they paint.
TEST(SoftPolygons, KeptBlocksFullOfJunkPaintWhatFreshOnesPaint)
{
    // Saved because the edge filter installed next is shared by the whole program; the last line
    // puts the old services back.
    const PolygonServices saved = GetPolygonServices();
    InstallPolygonServices(FilterMatteEdgeOf);
    TestHost host;
    const int width = 300, height = 240;  // frame-sized enough for its blocks to be kept
    World source(120, 90);
    FillNoise(source.image, 7, false);
    const FloatPoint quad[4] = {{20.5f, 30.25f}, {35.0f, 250.0f}, {200.75f, 270.5f}, {180.0f, 15.0f}};
    const FloatPoint sourceQuad[4] = {{0, 0}, {0, 120}, {90, 120}, {90, 0}};
    auto paint = [&](bool junk, bool mapped) {
        if (junk) {
            // Three blocks of the target's size, each with another colour and with alphas of 90,
            // 150 and 210, are handed back for reuse. A painter that takes one without clearing it
            // would carry that alpha into its matte.
            for (int i = 0; i < 3; ++i) {
                World j(width, height);
                Fill(j.image, Pixel(uint8_t(40 * i + 1), 200, 7, uint8_t(90 + 60 * i)));
                GiveBackKeptPixels(j.image);
            }
        } else {
            // Emptying the store first makes the painters start from new blocks, which gives the
            // image to compare with.
            FreeKeptPixels();
        }
        World target(width, height);
        // The same seed each time, so two results can differ only through the painters' scratch
        // blocks.
        FillNoise(target.image, 3, false);
        if (mapped)
            target.image.MapSoftPolygon(&host, &source.image, sourceQuad, quad, Pixel(10, 20, 30, 255), 200, 6.5f,
                                        nullptr, 2);
        else
            target.image.PaintSoftPolygon(&host, quad, 4, Pixel(10, 20, 30, 255), 200, 6.5f, nullptr);
        return Pixels(target.image);
    };
    for (bool mapped : {false, true}) {
        const auto fresh = paint(false, mapped);
        EXPECT_EQ(fresh, paint(true, mapped)) << (mapped ? "mapped" : "painted");
    }
    // Drops the junk blocks so they do not reach later tests.
    FreeKeptPixels();
    SetPolygonServices(saved);
}

// The soft painters work only the part of the frame their polygon and its softened edge can reach.
// Against the whole-frame steps they stand for: a cleared frame-sized matte, the polygon painted
// into it, the whole matte filtered, and the whole matte painted through on one thread.
TEST(SoftPolygons, PaintWhatTheWholeFrameStepsPaint)
{
    const PolygonServices saved = GetPolygonServices();
    InstallPolygonServices(FilterMatteEdgeOf);
    TestHost host;
    TestHost four(4);
    four.SetMultiprocessing(true);
    ASSERT_NE(nullptr, four.GetWorkerPool());
    const int width = 200, height = 150;
    World source(64, 48);
    FillNoise(source.image, 11, false);
    World mask(width, height);
    FillNoise(mask.image, 12, false);
    const FloatPoint sourceQuad[4] = {{0, 0}, {0, 64}, {48, 64}, {48, 0}};
    // Pixels of softness: whole and fractional radii, wide ones, and one so wide that an empty
    // window comes out as 1 everywhere.
    const float softness[] = {0.0f, 0.5f, 1.3f, 4.0f, 12.7f, 80.0f, 142.0f};
    // A generator of its own with a fixed start, so a round number in a failure message leads back
    // to the same quad on the next run.
    uint32_t state = 77;
    auto next = [&](float from, float to) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return from + (to - from) * float(state % 100000u) / 100000.0f;
    };
    int differing = 0;
    for (int round = 0; round < 60; ++round) {
        // Turned and slanted cards mostly, some crossed or tiny quads.
        FloatPoint quad[4];
        // Centres lie up to 40 pixels outside the frame, so polygons and their softened edges are
        // cut by its sides or miss it altogether.
        const float cv = next(-40.0f, height + 40.0f), ch = next(-40.0f, width + 40.0f);
        const float size = round % 5 == 0 ? next(0.0f, 2.0f) : next(3.0f, 120.0f);
        const float turn = next(0.0f, 6.28f), squash = next(0.3f, 1.0f);
        for (int i = 0; i < 4; ++i) {
            const float corner = turn + 1.5708f * float(i);
            quad[i] = {cv + size * squash * std::sin(corner) + next(-2.0f, 2.0f), ch + size * std::cos(corner)};
        }
        // Exchanging two neighbouring corners makes two sides cross, giving a bow tie in place of
        // a plain quad.
        if (round % 4 == 3)
            std::swap(quad[1], quad[2]);
        // The choices repeat every 7, 2 and 3 rounds. These share no factor, so after 42 rounds
        // each softness has met both painters, with and without a mask.
        const float soft = softness[round % 7];
        const bool mapped = round % 2 == 1;
        PixWorld* m = round % 3 == 0 ? &mask.image : nullptr;
        const uint32_t colour = Pixel(uint8_t(round * 7), 90, 200, 255);
        const int16_t opacity = int16_t(120 + round);

        World expected(width, height);
        FillNoise(expected.image, 100 + round, false);
        // A copy of the background is kept because the expected image is painted over in place,
        // and each painter below needs the untouched start.
        World start(width, height);
        start.image.CopyFrom(expected.image);
        {
            World matte(width, height);
            // The whole-frame way needs a matte that is transparent everywhere, since only its
            // alpha lets colour through at the end.
            matte.image.SetAlpha(0);
            if (mapped)
                matte.image.DrawPolygon(&host, &source.image, sourceQuad, quad, opacity, 1, 0, true, colour, m,
                                        nullptr, 2);
            else
                matte.image.PaintPolygonArea(&host, quad, 4, colour, opacity, m, 0);
            // The filter takes its radius in 256ths of a pixel: 0.5 gives 128, and 1.3 gives 85196
            // >> 8 = 332. The fraction is cut off, not rounded.
            const int radius = int(soft * 65536.0f) >> 8;
            // Without softness the filter step is left out and the matte goes on as it was
            // painted.
            if (soft != 0.0f)
                FilterMatteEdgeOf(&matte.image, radius, radius, false);
            // The mask is passed again here after serving in the matte, so it acts twice; the soft
            // painters get it once and must come to the same pixels.
            matte.image.PaintColorThroughAlpha(&expected.image, m, colour);
        }
        // On the calling thread, and in bands on a pool that takes every batch.
        for (TestHost* painter : {&host, &four}) {
            World actual(width, height);
            actual.image.CopyFrom(start.image);
            // Forces even small batches onto the pool, so the bands really run on other threads.
            if (painter == &four)
                SetPoolGateForTest(kPoolGateAlwaysPool);
            if (mapped)
                actual.image.MapSoftPolygon(painter, &source.image, sourceQuad, quad, colour, opacity, soft, m, 2);
            else
                actual.image.PaintSoftPolygon(painter, quad, 4, colour, opacity, soft, m);
            SetPoolGateForTest(kPoolGateAlwaysPool);  // the suite's default
            const bool pooled = painter == &four;
            // A mismatch is reported without leaving the loop, so one run lists all the rounds and
            // painters that differ.
            EXPECT_EQ(Pixels(expected.image), Pixels(actual.image))
                << "round " << round << " softness " << soft << (pooled ? " on the pool" : "");
            if (Pixels(expected.image) != Pixels(actual.image))
                ++differing;
        }
    }
    EXPECT_EQ(0, differing);
    FreeKeptPixels();
    SetPolygonServices(saved);
}
