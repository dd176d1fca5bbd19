#include "effects/pageturn/PageTurnEffect.h"
#include "effects/pageturn/PageTurnProfiles.h"
#include "effects/pageturn/PageTurnRenderer.h"

#include "engine/IdRegistry.h"
#include "engine/KeyFrame.h"
#include "hosts/EngineServices.h"
#include "port/XGWorld.h"
#include "shapes/Matrix4.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const int kW = 20;
const int kH = 6;

// An image of its own, every byte random but alpha opaque.
std::unique_ptr<PixWorld> OpaquePage(int width, int height, uint32_t seed)
{
    auto w = effect_test::RandomWorld(width, height, seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w->PixelRow(y)[x] |= 0xFF000000u;
    return w;
}

std::unique_ptr<PixWorld> Blank(int width, int height, uint32_t value)
{
    return pixworld_test::FilledWorld(width, height, value);
}

// The effect over one face: light 30, shade 50, fully opaque flap.
void Curl(Host* host, int16_t quality, PixWorld& front, PixWorld& result, float offset, float direction,
          float radius, float transparency = 0.0f)
{
    PageTurnEffect effect(host, quality, &front, &front, &result, 30.0f, 50.0f, transparency, offset, direction,
                          radius);
    ASSERT_TRUE(effect.Render());
}

}  // namespace

TEST(PageTurnEffect, NothingTurnedReproducesTheFrontInBothQualities)
{
    TestHost host;
    auto front = effect_test::RandomWorld(kW, kH, 7);
    for (int16_t quality : {1, 2}) {
        for (float direction : {45.0f, 0.0f, -120.0f}) {
            auto result = Blank(kW, kH, 0xDEADBEEFu);
            Curl(&host, quality, *front, *result, 0.0f, direction, 50.0f);
            EXPECT_TRUE(pixworld_test::SamePixels(*front, *result)) << "quality " << quality << " " << direction;
        }
    }
}

TEST(PageTurnEffect, FullyTurnedLeavesNothing)
{
    TestHost host;
    auto front = OpaquePage(kW, kH, 8);
    for (int16_t quality : {1, 2}) {
        auto result = Blank(kW, kH, 0xDEADBEEFu);
        Curl(&host, quality, *front, *result, 100.0f, 45.0f, 50.0f);
        for (uint32_t p : pixworld_test::Pixels(*result))
            ASSERT_EQ(p, 0u) << "quality " << quality;
    }
}

TEST(PageTurnEffect, FlatFoldMirrorsThePageAcrossTheFold)
{
    // Radius 0 and Offset 50 put the fold through the centre, direction 0 makes it upright: page
    // column x + 1 = 10.5 for a 20-pixel page. The left half shows the page mirrored across it
    // (pixel c shows pixel 19 - c), the right half is gone.
    TestHost host;
    auto front = OpaquePage(kW, kH, 9);
    auto result = Blank(kW, kH, 0xDEADBEEFu);
    Curl(&host, 2, *front, *result, 50.0f, 0.0f, 0.0f);
    for (int y = 0; y < kH; ++y)
        for (int c = 0; c < kW; ++c) {
            const uint32_t expected = c < 10 ? front->PixelRow(y)[kW - 1 - c] : 0u;
            ASSERT_EQ(result->PixelRow(y)[c], expected) << "row " << y << " column " << c;
        }
}

// Geometry that is no number, or a radius too small to divide by, turns the page as a zero does
// (nothing left undefined, no table read outside its entries).
TEST(PageTurnEffect, GeometryThatIsNoNumberTurnsThePageAsZeroDoes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float offset, direction, radius;        // given
        float sameOffset, sameDirection, sameRadius;  // what it must equal
    } cases[] = {
        {nan, 30.0f, 40.0f, 0.0f, 30.0f, 40.0f},
        {40.0f, nan, 40.0f, 40.0f, 0.0f, 40.0f},
        {40.0f, -inf, 40.0f, 40.0f, 0.0f, 40.0f},
        {40.0f, 30.0f, nan, 40.0f, 30.0f, 0.0f},
        {40.0f, 30.0f, inf, 40.0f, 30.0f, 0.0f},
        {40.0f, 30.0f, 1e-40f, 40.0f, 30.0f, 0.0f},
    };
    TestHost host;
    auto front = OpaquePage(kW, kH, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.direction << " " << c.radius);
        for (int16_t quality : {1, 2}) {
            auto given = Blank(kW, kH, 0xDEADBEEFu), same = Blank(kW, kH, 0xDEADBEEFu);
            Curl(&host, quality, *front, *given, c.offset, c.direction, c.radius);
            Curl(&host, quality, *front, *same, c.sameOffset, c.sameDirection, c.sameRadius);
            EXPECT_TRUE(pixworld_test::SamePixels(*given, *same)) << "quality " << quality;
        }
    }
}

TEST(PageTurnEffect, PooledRowsEqualInlineRows)
{
    TestHost single;
    TestHost multi(4);
    ASSERT_NE(multi.GetWorkerPool(), nullptr);
    auto front = effect_test::CardWorld(64, 40);
    auto back = effect_test::RandomWorld(64, 40, 3);
    for (int16_t quality : {1, 2}) {
        auto a = Blank(64, 40, 0), b = Blank(64, 40, 0);
        PageTurnEffect one(&single, quality, front.get(), back.get(), a.get(), 60, 50, 30, 40, 30, 40);
        PageTurnEffect pooled(&multi, quality, front.get(), back.get(), b.get(), 60, 50, 30, 40, 30, 40);
        ASSERT_TRUE(one.Render());
        ASSERT_TRUE(pooled.Render());
        EXPECT_TRUE(pixworld_test::SamePixels(*a, *b)) << "quality " << quality;
        EXPECT_FALSE(pixworld_test::SamePixels(*front, *a));
    }
}

TEST(PageTurnProfiles, TellingRowsAndShapes)
{
    const float* light = PageTurnLightProfile();
    const float* shade = PageTurnShadeProfile();
    const struct {
        int k;
        float value;
    } lightRows[] = {{256, 1}, {384, 26}, {512, 64}, {640, 94}, {699, 100}, {768, 98}, {896, 74}, {960, 55},
                     {1024, 36}},
      shadeRows[] = {{16, 1}, {64, 4}, {256, 16}, {512, 33}, {768, 54}, {896, 68}, {960, 77}, {1024, 100}};
    for (const auto& r : lightRows) {
        EXPECT_EQ(light[r.k], r.value) << "light " << r.k;
    }
    for (const auto& r : shadeRows) {
        EXPECT_EQ(shade[r.k], r.value) << "shade " << r.k;
    }
    for (int k = 0; k < kPageTurnProfileEntries; ++k) {
        if (k < 243) {
            EXPECT_EQ(light[k], 0.0f) << k;
        }
        EXPECT_LE(light[k], 100.0f) << k;
        EXPECT_EQ(light[k], float(int(light[k]))) << k;
        if (k > 0) {
            EXPECT_GE(shade[k], shade[k - 1]) << k;
        }
    }
}

// ---- The renderer: faces drawn flat, curled, put into the world ----

namespace {

class PageTurnRendererTest : public testing::Test {
protected:
    PageTurnRendererTest() : frame(&host)
    {
        InstallEngineServices();
        host.SetFrameSize(kW, 40);
        host.GetFrameWorld()->SetBounds(Rect{0, 0, 40, kW});
        for (int32_t id = 1; id <= 57; ++id)
            frame.PutValue(id, frame.GetDefaultBits(id));
        frame.PutFloatValue(PageTurnRenderer::kParamRadius, 0.0f);
        frame.PutFloatValue(PageTurnRenderer::kParamOffset, 50.0f);
        frame.PutFloatValue(PageTurnRenderer::kParamDirection, 0.0f);
        world = Blank(kW, 40, 0);
        page = OpaquePage(kW, 40, 11);
    }

    Matrix4 Transform()
    {
        Matrix4 m(&host);
        m.SetFromParams(frame, false);
        return m;
    }

    TestHost host;
    KeyFrame frame;
    IdRegistry registry;
    std::unique_ptr<PixWorld> world;
    std::unique_ptr<PixWorld> page;
};

}  // namespace

TEST_F(PageTurnRendererTest, OneImageShowsItsMirroredBackOnTheTurnedPart)
{
    PageTurnRenderer renderer(&host, &frame, Transform(), &registry, *world);
    EXPECT_TRUE(renderer.RenderPageTurnOneImage(*page, false, 0, nullptr));
    for (int y = 0; y < 40; ++y)
        for (int c = 0; c < kW; ++c) {
            const uint32_t expected = c < 10 ? page->PixelRow(y)[kW - 1 - c] : 0u;
            ASSERT_EQ(world->PixelRow(y)[c], expected) << "row " << y << " column " << c;
        }
}

TEST_F(PageTurnRendererTest, FrontOpacityZeroHidesTheTurnedPart)
{
    frame.PutFloatValue(PageTurnRenderer::kParamFrontOpacity, 0.0f);
    PageTurnRenderer renderer(&host, &frame, Transform(), &registry, *world);
    renderer.RenderPageTurnOneImage(*page, false, 0, nullptr);
    for (int y = 0; y < 40; ++y)
        for (int c = 0; c < kW; ++c) {
            const uint32_t expected = c < 10 ? page->PixelRow(y)[c] : 0u;
            ASSERT_EQ(world->PixelRow(y)[c], expected) << "row " << y << " column " << c;
        }
}

TEST_F(PageTurnRendererTest, TwoFacesShowTheFlapOnTheTurnedPart)
{
    auto flap = OpaquePage(kW, 40, 12);
    PageTurnRenderer renderer(&host, &frame, Transform(), &registry, *world);
    renderer.RenderPageTurn(*page, false, 0, *flap, false, 0, nullptr, true);
    for (int y = 0; y < 40; ++y)
        for (int c = 0; c < kW; ++c) {
            const uint32_t expected = c < 10 ? flap->PixelRow(y)[kW - 1 - c] : 0u;
            ASSERT_EQ(world->PixelRow(y)[c], expected) << "row " << y << " column " << c;
        }
}

TEST_F(PageTurnRendererTest, StoppedRenderLeavesTheWorldAsItWas)
{
    // Every new image starts poisoned: undrawn rows of the result would show.
    pixworld_test::Fill(*world, 0xFF112233u);
    frame.PutFloatValue(PageTurnRenderer::kParamRadius, 50.0f);
    frame.PutFloatValue(PageTurnRenderer::kParamOffset, 30.0f);
    host.SetAbortAfter(9);  // the tenth row's poll stops it
    SetNewPixelFillForTest(0xA5);
    {
        PageTurnRenderer renderer(&host, &frame, Transform(), &registry, *world);
        renderer.RenderPageTurnOneImage(*page, false, 0, nullptr);
    }
    SetNewPixelFillForTest(-1);
    EXPECT_LT(host.abortPolls.load(), 40);
    for (uint32_t p : pixworld_test::Pixels(*world))
        ASSERT_EQ(p, 0xFF112233u);
}
