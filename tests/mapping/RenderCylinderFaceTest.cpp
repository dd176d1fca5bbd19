#include "filters/RotateResample.h"
#include "imaging/RecycledBlocks.h"
#include "mapping/CylinderGeometryProcess.h"
#include "mapping/RenderCylinderFace.h"
#include "port/XGWorld.h"
#include "tests/mapping/CylinderFaceTestSupport.h"
#include "tests/mapping/CylinderTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using cylinder_test::ColumnCard;
using cylinder_test::ColumnColour;
using cylinder_test::Face;
using cylinder_test::FaceRecorder;

namespace {

const uint32_t kMarker = 0xFF123456u;

struct Drawn {
    std::unique_ptr<PixWorld> source;
    std::unique_ptr<PixWorld> destination;
    bool result = false;
};

Drawn Draw(TestHost& host, const Face& face, int destWidth = 128, int destHeight = 96)
{
    Drawn d;
    d.source = ColumnCard(64, 64);
    d.destination = pixworld_test::FilledWorld(destWidth, destHeight, kMarker);
    d.result = face.Render(&host, d.source.get(), d.destination.get());
    return d;
}

bool AllPixels(const PixWorld& w, uint32_t value)
{
    for (uint32_t p : pixworld_test::Pixels(w))
        if (p != value)
            return false;
    return true;
}

uint8_t Alpha(uint32_t p)
{
    return uint8_t(p >> 24);
}

}  // namespace

TEST(RenderCylinderFace, ArgumentsReachTheirPlaces)
{
    // Every argument distinct, so that two swapped arguments show.
    Face face;
    face.tileMode = 4;
    face.tumble = -20;
    face.spin = 30;
    face.rotation = 40;
    face.cropLeft = 1.2f;
    face.cropTop = 2.2f;
    face.cropRight = 50.5f;
    face.cropBottom = 60.2f;
    face.size = 1.5f;
    face.vScale = 0.5f;
    face.perspective = 3;
    face.vOffsetFraction = 0.25f;
    face.ambient = 11;
    face.diffuse = 12;
    face.specular = 13;
    face.lightColour = 0x11223344;
    face.lightX = 14;
    face.lightY = 15;
    face.lightZ = 16;
    face.shininess = 17;
    face.specularMode = 5;
    face.renderQuality = 2;
    face.centreOffsetH = 6;
    face.centreOffsetV = 7;
    face.opacityPercent = 50;
    face.fieldToRender = 3;
    TestHost host;
    FaceRecorder recorder;
    Draw(host, face);
    ASSERT_EQ(recorder.Seen().size(), 1u);
    const CylinderFaceSettings& s = recorder.Last();
    EXPECT_EQ(s.tileMode, 4);
    EXPECT_EQ(s.tilt, 20.0f);
    EXPECT_EQ(s.spin, 30.0f);
    EXPECT_EQ(s.rotation, 40.0f);
    EXPECT_EQ(s.cropLeft, 1.0f);
    EXPECT_EQ(s.cropTop, 2.0f);
    EXPECT_EQ(s.cropRight, 51.0f);
    EXPECT_EQ(s.cropBottom, 61.0f);
    EXPECT_EQ(s.size, 1.5f);
    EXPECT_EQ(s.vScale, 0.5f);  // a whole wrap leaves the vertical scale
    EXPECT_EQ(s.perspective, 3.0f);
    EXPECT_EQ(s.wrapAmount, 1.0f);
    EXPECT_EQ(s.vOffset, 24.0f);  // a quarter of 96 rows
    EXPECT_EQ(s.ambient, 11.0f);
    EXPECT_EQ(s.diffuse, 12.0f);
    EXPECT_EQ(s.specular, 13.0f);
    EXPECT_EQ(s.lightColour, 0x11223344u);
    EXPECT_EQ(s.lightX, 14.0f);
    EXPECT_EQ(s.lightY, 15.0f);
    EXPECT_EQ(s.lightZ, 16.0f);
    EXPECT_EQ(s.shininess, 17.0f);
    EXPECT_EQ(s.specularMode, 5);
    EXPECT_TRUE(s.meshSampling);
    EXPECT_EQ(s.renderQuality, 2);
    EXPECT_EQ(s.centreOffsetH, 6.0f);
    EXPECT_EQ(s.centreOffsetV, 7.0f);
    EXPECT_EQ(s.opacity, 127);
    EXPECT_EQ(s.fieldToRender, 3);
    EXPECT_FALSE(s.insideView || s.fieldRendering || s.compositeOver);

    // The three switches one at a time; the inside is lit by the ambient level alone.
    const struct {
        bool inside, fields, over;
    } switches[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (const auto& c : switches) {
        Face f = face;
        f.insideView = c.inside;
        f.fieldRendering = c.fields;
        f.compositeOver = c.over;
        Draw(host, f);
        const CylinderFaceSettings& t = recorder.Last();
        EXPECT_EQ(t.insideView, c.inside);
        EXPECT_EQ(t.fieldRendering, c.fields);
        EXPECT_EQ(t.compositeOver, c.over);
        EXPECT_EQ(t.diffuse, c.inside ? 0.0f : 12.0f);
        EXPECT_EQ(t.specular, c.inside ? 0.0f : 13.0f);
    }
}

TEST(RenderCylinderFace, CropInWholePixels)
{
    const struct {
        float left, right;
        float wantLeft, wantRight;
    } cases[] = {
        {2.5f, 64, 3, 64}, {2.49f, 64, 2, 64}, {-3, 64, 0, 64},  // left: half away from zero, not below 0
        {0, 10.2f, 0, 11}, {0, 10.0f, 0, 10}, {0, 70, 0, 64},    // right: up, not beyond the source
    };
    TestHost host;
    FaceRecorder recorder;
    for (const auto& c : cases) {
        Face face;
        face.cropLeft = c.left;
        face.cropRight = c.right;
        Draw(host, face);
        EXPECT_EQ(recorder.Last().cropLeft, c.wantLeft) << c.left;
        EXPECT_EQ(recorder.Last().cropRight, c.wantRight) << c.right;
        EXPECT_FALSE(recorder.Last().cropEmpty);
    }
}

TEST(RenderCylinderFace, AnglesWrapAndTheAxisStaysOffEdgeOn)
{
    const struct {
        float tumble, spin, rotation;
        float tilt, spinOut, rotationOut;
    } cases[] = {
        {0, 0, 360, 0, 0, 0},          {0, 0, 180, 0, 0, -180},        {0, 540, 0, 0, -180, 0},
        {-90, 0, 0, 89.5f, 0, 0},      {-90.3f, 0, 0, 90.5f, 0, 0},    {90, 0, 0, -89.5f, 0, 0},
        {90.2f, 0, 0, -90.5f, 0, 0},   {-400, -200, 720, 40, 160, 0},
    };
    TestHost host;
    FaceRecorder recorder;
    for (const auto& c : cases) {
        Face face;
        face.tumble = c.tumble;
        face.spin = c.spin;
        face.rotation = c.rotation;
        Draw(host, face);
        EXPECT_EQ(recorder.Last().tilt, c.tilt) << c.tumble;
        EXPECT_EQ(recorder.Last().spin, c.spinOut) << c.spin;
        EXPECT_EQ(recorder.Last().rotation, c.rotationOut) << c.rotation;
    }
    // A rotation that is not exactly 0 takes the turning path.
    Face face;
    face.rotation = 0.0001f;
    Draw(host, face);
    EXPECT_NE(recorder.Last().rotation, 0.0f);
    EXPECT_EQ(WrapCylinderDegrees(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_EQ(WrapCylinderDegrees(std::numeric_limits<float>::infinity()), 0.0f);
}

TEST(RenderCylinderFace, OpacityWrapScalesAndAnchor)
{
    TestHost host;
    FaceRecorder recorder;
    Face face;
    const struct {
        float percent;
        uint16_t opacity;
    } opacities[] = {{100, 254}, {50, 127}, {0, 0}, {-20, 0}, {400, 255}, {1e30f, 255}};
    for (const auto& o : opacities) {
        face.opacityPercent = o.percent;
        Draw(host, face);
        EXPECT_EQ(recorder.Last().opacity, o.opacity) << o.percent;
    }
    face = Face();
    face.wrapFraction = 0;
    face.vScale = 2;
    Draw(host, face);
    EXPECT_NEAR(recorder.Last().wrapAmount, 0.0099010f, 1e-7f);
    EXPECT_NEAR(recorder.Last().vScale, 2 * 0.9712871f, 2e-6f);
    face = Face();
    face.vScale = 0.5f;
    Draw(host, face);
    EXPECT_EQ(recorder.Last().wrapAmount, 1.0f);
    EXPECT_EQ(recorder.Last().vScale, 0.5f);
    face = Face();
    face.size = 0.005f;
    face.vScale = 0.001f;
    Draw(host, face);
    EXPECT_EQ(recorder.Last().size, 0.01f);
    EXPECT_EQ(recorder.Last().vScale, 0.01f);
    // Odd sizes: the anchor truncates.
    Draw(host, Face(), 101, 77);
    EXPECT_EQ(recorder.Last().anchor.h, 50);
    EXPECT_EQ(recorder.Last().anchor.v, 38);
    // Draft quality: nearest sampling.
    face = Face();
    face.renderQuality = 1;
    Draw(host, face);
    EXPECT_FALSE(recorder.Last().meshSampling);
}

TEST(RenderCylinderFace, EarlyExitsClearOrKeepTheDestination)
{
    TestHost host;
    const struct {
        const char* what;
        std::function<void(Face&)> set;
        uint32_t after;
    } cases[] = {
        // Narrower than a pixel: rounds to right = left; the front pass clears too.
        {"empty crop", [](Face& f) { f.cropLeft = 10.4f; f.cropRight = 10.0f; }, 0x00000000u},
        {"empty crop over", [](Face& f) { f.cropLeft = 10.4f; f.cropRight = 10.0f; f.compositeOver = true; }, 0u},
        {"zero size", [](Face& f) { f.size = 0; }, 0x00000000u},
        {"zero size over", [](Face& f) { f.size = 0; f.compositeOver = true; }, kMarker},
        {"zero vertical scale over", [](Face& f) { f.vScale = 0; f.compositeOver = true; }, kMarker},
    };
    for (const auto& c : cases) {
        Face face;
        c.set(face);
        Drawn d = Draw(host, face);
        EXPECT_TRUE(d.result) << c.what;
        EXPECT_TRUE(AllPixels(*d.destination, c.after)) << c.what;
    }
    EXPECT_EQ(host.outOfMemoryAlerts.load(), 0);
}

// The allocations of one face are counted stage by stage with the support's own stages, so each
// row below fails the allocation it names.
TEST(RenderCylinderFace, FailureTable)
{
    CylinderArgs args;
    args.destWidth = 128;
    args.destHeight = 96;
    const int supportCount = CountAllocations([&] { CylinderFixture f(args); });
    const int setUpCount = CountAllocations([&] {
        CylinderFixture f(args);
        f.support->PrepareProjection();
        f.support->SetUpShading();
    });
    const int geometryCount = CountAllocations([&] {
        CylinderFixture f(args);
        f.support->PrepareProjection();
        f.support->SetUpShading();
        CylinderGeometryProcess p(f.host, f.support.get());
        p.Process();
    });
    ASSERT_GT(supportCount, 3);

    Face shifted;
    shifted.centreOffsetH = 0.25f;  // a fractional centre at best quality: the shifting path
    Face shrunk;
    shrunk.size = 0;
    shrunk.compositeOver = true;
    Face empty;
    empty.cropRight = 0;
    const struct {
        const char* what;
        Face face;
        int failing;
        uint32_t fill;  // kMarker: unchanged
        int alerts;
    } cases[] = {
        {"geometry job array", Face(), setUpCount, 0xFF000000u, 1},
        {"shifter", shifted, geometryCount, 0xFFFFFFFFu, 0},
        {"per-column arrays", Face(), supportCount - 1, kMarker, 1},
        {"mesh", Face(), 0, kMarker, 1},
        {"crop empty after rounding", empty, -1, 0x00000000u, 0},
        {"size 0 with compositeOver", shrunk, -1, kMarker, 0},
    };
    for (const auto& c : cases) {
        TestHost host;
        Drawn d;
        {
            FailingAllocation failing(c.failing);
            d = Draw(host, c.face);
        }
        EXPECT_TRUE(AllPixels(*d.destination, c.fill)) << c.what;
        EXPECT_EQ(host.outOfMemoryAlerts.load(), c.alerts) << c.what;
        EXPECT_EQ(d.result, c.failing < 0) << c.what;
    }
}

TEST(RenderCylinderFace, TurningWithoutTablesFailsTheFace)
{
    TestHost host;
    auto card = ColumnCard(64, 64);
    auto into = pixworld_test::FilledWorld(128, 96, 0);
    const int turnCount = CountAllocations(
        [&] { RotateResample turn(&host, card.get(), into.get(), 30, 0, 0, 1, 0, 0, false, true, false); });
    for (bool over : {false, true}) {
        Face face;
        face.rotation = 30;
        face.compositeOver = over;
        const int total = CountAllocations([&] { Draw(host, face); });
        ASSERT_GE(total, turnCount);
        TestHost h;
        Drawn d;
        {
            // The turn's first table.
            FailingAllocation failing(total - turnCount);
            d = Draw(h, face);
        }
        EXPECT_FALSE(d.result);
        EXPECT_EQ(h.outOfMemoryAlerts.load(), 1);
        EXPECT_TRUE(AllPixels(*d.destination, 0xFF000000u)) << over;
    }
}

TEST(RenderCylinderFace, NoFailureLeavesUninitialisedPixels)
{
    const struct {
        const char* what;
        float rotation, centreOffsetH;
        bool over;
    } paths[] = {{"direct", 0, 0, false}, {"shifted", 0, 0.25f, false}, {"turned", 25, 0, false},
                 {"turned over", 25, 0, true}};
    SetNewPixelFillForTest(0xA5);
    for (const auto& p : paths) {
        Face face;
        face.rotation = p.rotation;
        face.centreOffsetH = p.centreOffsetH;
        face.compositeOver = p.over;
        TestHost host;
        const int count = CountAllocations([&] { Draw(host, face); });
        for (int i = -1; i < count; ++i) {
            FailingAllocation failing(i);
            Drawn d = Draw(host, face);
            for (uint32_t px : pixworld_test::Pixels(*d.destination))
                ASSERT_NE(px, 0xA5A5A5A5u) << p.what << " allocation " << i;
        }
    }
    SetNewPixelFillForTest(-1);
}

// The whole cylinder: a 64 x 64 card, one colour per column, round an upright cylinder on 128 x 96.
TEST(RenderCylinderFace, WholeCylinderIsSymmetricAndClearOutside)
{
    TestHost host;
    Drawn d = Draw(host, Face());
    ASSERT_TRUE(d.result);
    const PixWorld& w = *d.destination;
    // The axis lies on the corner at column 64, so pixel c mirrors pixel 127 - c.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(Alpha(w.PixelRow(y)[x]), Alpha(w.PixelRow(y)[127 - x])) << y << "," << x;
    // The axis shows the source's centre, the line between its columns 31 and 32: the pixels on
    // either side of it take their colour from those two columns alone. Any mix of two column
    // colours keeps red + green = 252 and blue 0x40; columns 31 and 32 have red 124 and 128.
    for (int x : {63, 64}) {
        const uint32_t p = w.PixelRow(48)[x];
        const int red = int(p >> 16 & 255), green = int(p >> 8 & 255);
        EXPECT_EQ(Alpha(p), 255) << x;
        EXPECT_EQ(p & 255u, 0x40u) << x;
        EXPECT_EQ(red + green, 252) << x;
        EXPECT_GE(red, 124) << x;
        EXPECT_LE(red, 128) << x;
    }
    // Beyond the silhouette (columns 31 .. 96: the radius 64 / pi seen from 1.29 radii) every byte
    // is 0, not just the alpha. A whole wrap has no caps: the card fills every row.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint32_t p = w.PixelRow(y)[x];
            if (x < 30 || x > 97) {
                ASSERT_EQ(p, 0u) << y << "," << x;
            }
            if (Alpha(p) == 0) {
                ASSERT_EQ(p, 0u) << y << "," << x;
            }
        }
    // The edge pixels are partly covered, both alike.
    EXPECT_LT(Alpha(w.PixelRow(48)[31]), 255);
    EXPECT_GT(Alpha(w.PixelRow(48)[31]), 0);
}

// Tile mode 4 wrapped all the way round repeats the card down the cylinder: at half the height
// the 64 card rows cover half of the 96 destination rows, and every other row shows the card
// again. Every card row is alike, so each row is the middle row.
TEST(RenderCylinderFace, TileModeRepeatsTheCardOnEveryRow)
{
    TestHost host;
    Face face;
    face.tileMode = 4;
    face.vScale = 0.25f;
    Drawn d = Draw(host, face);
    ASSERT_TRUE(d.result);
    const PixWorld& w = *d.destination;
    for (int x : {40, 63, 64, 90}) {
        const uint32_t middle = w.PixelRow(48)[x];
        ASSERT_EQ(Alpha(middle), 255) << x;
        for (int y = 0; y < 96; ++y)
            ASSERT_EQ(w.PixelRow(y)[x], middle) << y << "," << x;
    }
}

TEST(RenderCylinderFace, HalfAmbientHalvesEveryColourByte)
{
    TestHost host;
    Drawn full = Draw(host, Face());
    Face dim;
    dim.ambient = 50;  // level trunc(50 x 2.565) = 128: (byte x 128) >> 8
    Drawn half = Draw(host, dim);
    ASSERT_TRUE(full.result && half.result);
    int lit = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            const uint32_t a = full.destination->PixelRow(y)[x], b = half.destination->PixelRow(y)[x];
            const uint32_t want = (a & 0xFF000000u) | ((a >> 1) & 0x007F7F7Fu);
            ASSERT_EQ(b, want) << y << "," << x;
            lit += Alpha(a) != 0;
        }
    EXPECT_GT(lit, 1000);
}

TEST(RenderCylinderFace, PooledRenderEqualsInlineRender)
{
    for (float tumble : {0.0f, -20.0f})
        for (float rotation : {0.0f, 30.0f}) {
            Face face;
            face.tumble = tumble;
            face.rotation = rotation;
            face.diffuse = 60;
            face.specular = 30;
            face.ambient = 40;
            TestHost serial;
            TestHost pooled(4);
            pooled.SetMultiprocessing(true);
            Drawn a = Draw(serial, face);
            Drawn b = Draw(pooled, face);
            EXPECT_TRUE(pixworld_test::SamePixels(*a.destination, *b.destination)) << tumble << " " << rotation;
        }
}

TEST(RenderCylinderFace, MeshAndLightTablesGoBackToTheRecycledBlocks)
{
    // A lit face on 256 x 192: its mesh cells and light entries are blocks worth keeping. Each goes
    // back to the recycled store with the render, and the next render takes the same blocks again.
    Face face;
    face.diffuse = 60;
    face.specular = 30;
    const size_t table = size_t(257) * 193 * 8;
    FreeRecycledBlocks();
    TestHost host;
    Drawn first = Draw(host, face, 256, 192);
    ASSERT_TRUE(first.result);
    const size_t kept = RecycledBlockBytes();
    EXPECT_GE(kept, 2 * table);
    Drawn second = Draw(host, face, 256, 192);
    ASSERT_TRUE(second.result);
    EXPECT_EQ(RecycledBlockBytes(), kept);
    EXPECT_TRUE(pixworld_test::SamePixels(*first.destination, *second.destination));
    FreeRecycledBlocks();
}
