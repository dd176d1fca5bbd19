#include "mapping/SphereRenderer.h"

#include "engine/IdRegistry.h"
#include "engine/KeyFrame.h"
#include "hosts/EngineServices.h"
#include "mapping/SphereSupport.h"
#include "shapes/Matrix4.h"
#include "tests/mapping/SphereTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/PoisonedKeptBlocks.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const uint32_t kRed = 0xFFFF0000u;
const uint32_t kBlue = 0xFF0000FFu;
const uint32_t kGreen = 0xFF00FF00u;

// A 64 x 64 frame, every parameter at its default, an unlit sphere wrapped all the way round with
// no rotation, drawn into a transparent world of the frame's size.
class SphereRendererTest : public testing::Test {
protected:
    SphereRendererTest() : frame(&host) { SetUp(host, frame); }

    static void SetUp(TestHost& h, KeyFrame& f)
    {
        InstallEngineServices();
        h.SetFrameSize(64, 64);
        h.GetFrameWorld()->SetBounds(Rect{0, 0, 64, 64});
        for (int32_t id = 1; id <= 160; ++id)
            f.PutValue(id, f.GetDefaultBits(id));
        f.PutFloatValue(SphereRenderer::kParamWrap, 100.0f);
    }

    Matrix4 Transform(TestHost& h, KeyFrame& f)
    {
        Matrix4 m(&h);
        m.SetFromParams(f, false);
        return m;
    }

    // The world after drawing; sides 0 outside, 1 inside, 2 both.
    std::unique_ptr<PixWorld> Draw(TestHost& h, KeyFrame& f, PixWorld& outside, PixWorld& inside, int32_t sides)
    {
        auto world = pixworld_test::FilledWorld(64, 64, 0);
        SphereRenderer renderer(&h, &f, Transform(h, f), &registry, *world);
        renderer.SetSides(sides);
        renderer.Draw(outside, true, 0, inside, true, 0, nullptr);
        return world;
    }
    std::unique_ptr<PixWorld> Draw(PixWorld& outside, PixWorld& inside, int32_t sides)
    {
        return Draw(host, frame, outside, inside, sides);
    }

    TestHost host;
    KeyFrame frame;
    IdRegistry registry;
};

}  // namespace

TEST_F(SphereRendererTest, FrontCentreShowsTheSourceCentreAndRowsBeyondTheDiscAreClear)
{
    auto card = sphere_test::PositionCard(64, 64);
    for (int16_t quality : {2, 1}) {
        host.renderQuality = quality;
        auto world = Draw(*card, *card, SphereRenderer::kOutsideOnly);
        // Pixel (32, 32) lies just right of and below the sphere's centre vertex: source column and
        // row about 32 (blue and green about 96).
        const uint32_t p = world->PixelRow(32)[32];
        EXPECT_EQ(p >> 24, 255u) << "quality " << quality;
        EXPECT_NEAR(int(p & 255u), 96, 6) << "quality " << quality;
        EXPECT_NEAR(int((p >> 8) & 255u), 96, 6) << "quality " << quality;
        // The sphere's radius is about 64 / pi: rows 0..8 and 56..63 are beyond it.
        for (int y : {0, 4, 8, 56, 60, 63})
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(world->PixelRow(y)[x], 0u) << "row " << y << " column " << x << " quality " << quality;
        // Inside the disc every pixel is drawn, opaque.
        for (int x = 24; x <= 40; ++x)
            ASSERT_EQ(world->PixelRow(32)[x] >> 24, 255u) << x;
    }
}

TEST_F(SphereRendererTest, InsideIsDrawnFirstAndTheOutsideOverIt)
{
    auto red = pixworld_test::FilledWorld(64, 64, kRed);
    auto blue = pixworld_test::FilledWorld(64, 64, kBlue);
    frame.PutFloatValue(45, 50.0f);  // Front Opac.: the outside at opacity byte 127
    auto world = Draw(*red, *blue, SphereRenderer::kBothSides);
    // Red over blue at t = (255 x 127) >> 8 = 126: red 0 + (255 x 126 >> 8) = 125, blue
    // 255 + (-255 x 126 >> 8) = 129.
    EXPECT_EQ(world->PixelRow(32)[32], 0xFF7D0081u);
    // Only the inside: blue.
    auto inner = Draw(*red, *blue, SphereRenderer::kInsideOnly);
    EXPECT_EQ(inner->PixelRow(32)[32], kBlue);
}

TEST_F(SphereRendererTest, InsideOfAnotherSizeIsScaledToTheOutsideFirst)
{
    // The outside invisible (Front Opac. 0): only the inside shows. A 32 x 32 inside image
    // wraps a sphere of the 64 x 64 outside's size, as a 64 x 64 one of the same colour does.
    frame.PutFloatValue(45, 0.0f);
    auto outside = pixworld_test::FilledWorld(64, 64, kRed);
    auto small = pixworld_test::FilledWorld(32, 32, kGreen);
    auto large = pixworld_test::FilledWorld(64, 64, kGreen);
    auto fromSmall = Draw(*outside, *small, SphereRenderer::kBothSides);
    auto fromLarge = Draw(*outside, *large, SphereRenderer::kBothSides);
    EXPECT_TRUE(pixworld_test::SamePixels(*fromLarge, *fromSmall));
    EXPECT_EQ(fromSmall->PixelRow(32)[32], kGreen);
}

TEST_F(SphereRendererTest, PooledPassesEqualInlinePasses)
{
    auto card = sphere_test::PositionCard(96, 80);
    // A small card on a large sphere: magnified, so quads at the seam are less than a pixel high.
    auto small = sphere_test::PositionCard(24, 20);
    const struct {
        uint8_t wrapMode;
        float wrap, tumble, spin, diffuse, specular, positionX, scale;
        bool magnified;
    } cases[] = {
        {0, 100, 0, 0, 0, 0, 0.5f, 100, false},    {0, 100, 30, 50, 60, 40, 0.5f, 100, false},
        {1, 70, 20, 0, 80, 0, 0.5f, 100, false},   {2, 100, 0, 40, 0, 30, 0.53f, 100, false},
        {3, 60, 10, 10, 50, 0, 0.5f, 100, false},  {4, 100, -25, 15, 0, 0, 0.56f, 100, false},
        {4, 45, 0, 0, 0, 0, 0.5f, 100, false},     {0, 100, 20, 60, 0, 0, 0.5f, 400, true},
        {1, 100, -30, 0, 0, 0, 0.5f, 350, true},
    };
    for (const auto& c : cases)
        for (int16_t quality : {2, 1}) {
            TestHost single, multi(4);
            ASSERT_NE(multi.GetWorkerPool(), nullptr);
            KeyFrame f1(&single), f2(&multi);
            IdRegistry settings;
            settings.Insert(SphereRenderer::kSettingWrapMode, c.wrapMode);
            std::unique_ptr<PixWorld> worlds[2];
            int k = 0;
            for (auto run : {std::make_pair(&single, &f1), std::make_pair(&multi, &f2)}) {
                TestHost& h = *run.first;
                KeyFrame& f = *run.second;
                SetUp(h, f);
                h.SetFrameSize(96, 80);
                h.GetFrameWorld()->SetBounds(Rect{0, 0, 80, 96});
                h.renderQuality = quality;
                f.PutFloatValue(SphereRenderer::kParamWrap, c.wrap);
                f.PutFloatValue(SphereRenderer::kParamTumble, c.tumble);
                f.PutFloatValue(SphereRenderer::kParamSpin, c.spin);
                f.PutFloatValue(SphereRenderer::kParamDiffuse, c.diffuse);
                f.PutFloatValue(SphereRenderer::kParamSpecular, c.specular);
                f.PutFloatValue(4, c.positionX);  // Position X
                f.PutFloatValue(1, c.scale);      // Scale X %
                worlds[k] = pixworld_test::FilledWorld(96, 80, 0);
                SphereRenderer renderer(&h, &f, Transform(h, f), &settings, *worlds[k]);
                renderer.SetSides(c.wrap < 100 ? SphereRenderer::kBothSides : SphereRenderer::kOutsideOnly);
                PixWorld& image = c.magnified ? *small : *card;
                renderer.Draw(image, true, 0, image, true, 0, nullptr);
                ++k;
            }
            EXPECT_TRUE(pixworld_test::SamePixels(*worlds[0], *worlds[1]))
                << "mode " << int(c.wrapMode) << " wrap " << c.wrap << " quality " << quality;
            EXPECT_NE(worlds[0]->PixelRow(40)[48], 0u);
        }
}

// The mesh and the light grid come from blocks kept from earlier frames: whatever those held, a
// frame draws the same bytes.
TEST_F(SphereRendererTest, WhatKeptBlocksHeldNeverShows)
{
    auto card = sphere_test::PositionCard(128, 96);
    for (int16_t quality : {2, 1})
        for (float diffuse : {0.0f, 70.0f}) {
            std::unique_ptr<PixWorld> worlds[2];
            for (int k = 0; k < 2; ++k) {
                pixworld_test::PoisonKeptBlocks(k == 0 ? 0x00 : 0xA5);
                TestHost h;
                KeyFrame f(&h);
                SetUp(h, f);
                h.SetFrameSize(128, 96);
                h.GetFrameWorld()->SetBounds(Rect{0, 0, 96, 128});
                h.renderQuality = quality;
                f.PutFloatValue(SphereRenderer::kParamTumble, 25.0f);
                f.PutFloatValue(SphereRenderer::kParamDiffuse, diffuse);
                f.PutFloatValue(SphereRenderer::kParamSpecular, 30.0f);
                worlds[k] = pixworld_test::FilledWorld(128, 96, 0);
                IdRegistry settings;
                SphereRenderer renderer(&h, &f, Transform(h, f), &settings, *worlds[k]);
                renderer.Draw(*card, true, 0, *card, true, 0, nullptr);
            }
            EXPECT_TRUE(pixworld_test::SamePixels(*worlds[0], *worlds[1])) << quality << " " << diffuse;
            EXPECT_NE(worlds[0]->PixelRow(48)[64], 0u);
        }
    FreeRecycledBlocks();
}

TEST_F(SphereRendererTest, NoMemoryAnywhereDrawsNothingAndNeverCrashes)
{
    auto card = sphere_test::PositionCard(64, 64);
    frame.PutFloatValue(SphereRenderer::kParamDiffuse, 60.0f);
    frame.PutFloatValue(SphereRenderer::kParamSpecular, 40.0f);
    const int count = CountAllocations([&] { Draw(*card, *card, SphereRenderer::kOutsideOnly); });
    ASSERT_GT(count, 5);
    for (int i = 0; i < count; ++i) {
        FailingAllocation failing(i);
        auto world = Draw(*card, *card, SphereRenderer::kOutsideOnly);
        for (uint32_t p : pixworld_test::Pixels(*world))
            ASSERT_EQ(p, 0u) << "allocation " << i;
    }
    EXPECT_GE(host.outOfMemoryAlerts.load(), 1);
}

TEST(SphereResample, EdgeCoverageFadesOverTheRim)
{
    TestHost host;
    auto card = sphere_test::PositionCard(32, 32);
    sphere_test::Pass p;
    p.width = p.height = 32;
    p.source = card.get();
    auto b = sphere_test::Build(&host, p);
    SphereSupport& s = *b.support;
    // Pixel (16, 19) is 3.5 columns and 0.5 rows from the centre (16, 16): d = sqrt(12.5).
    const float d = std::sqrt(12.5f);
    const struct {
        float radius;
        uint8_t coverage;
    } cases[] = {
        {d + 2.0f, 255}, {d + 0.75f, 255}, {d, 127},  // trunc(0.7 x 182)
        {d - 0.5f, 36},                                // trunc(0.2 x 182)
        {d - 0.7f, 0},   {d - 3.0f, 0},
    };
    for (const auto& c : cases) {
        s.screenRadius = c.radius;
        EXPECT_EQ(s.EdgeCoverage(16, 19), c.coverage) << c.radius - d;
    }
}
