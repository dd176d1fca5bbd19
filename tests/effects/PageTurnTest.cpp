#include "effects/pageturn/PageTurnEffect.h"
#include "effects/pageturn/PageTurnProfiles.h"
#include "effects/pageturn/PageTurnRenderer.h"

#include "engine/IdRegistry.h"
#include "engine/KeyFrame.h"
#include "hosts/EngineServices.h"
#include "port/XGWorld.h"
#include "shapes/Matrix4.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/ReferenceRandom.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

namespace {

// The page the curl tests turn: pixel column c holds blue 2c, green 200, red 100, opaque, so a
// sample's blue tells the page column it came from and a shade or light amount shows in red.
std::unique_ptr<PixWorld> ColumnPage(int width, int height)
{
    auto w = Blank(width, height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w->PixelRow(y)[x] = 0xFF000000u | 100u << 16 | 200u << 8 | (uint32_t(2 * x) & 255u);
    return w;
}

}  // namespace

TEST(PageTurnEffect, TheCurlFollowsTheArcSineWithShadeLightAndAnEdgeRamp)
{
    // A 99 x 3 page turned from its right edge (direction 0), nearest sampling, Light 30, Shade 50.
    // On the middle row page point x = c + 1 lies at u = x - 50 along the turn. D = sqrt(100^2 +
    // 4^2), r = D / 2 x Radius %, fold F = D / 2 - (D + r) x Offset %. Past the fold by d (0 < d <= r)
    // the front shows the page at u = F + r asin(d / r) darkened by trunc(0.5 shade[k]), and the
    // back, where it lands on the page, the page at u = F + r (pi - asin(d / r)) lightened by
    // trunc(0.3 light[k]), k = trunc(1024 d / r); within a pixel of the silhouette the coverage is
    // trunc(255 (r - d)). Beyond r nothing is left; before the fold the page lies flat.
    TestHost host;
    const int W = 99, H = 3;
    auto front = ColumnPage(W, H);
    const float* lightProfile = PageTurnLightProfile();
    const float* shadeProfile = PageTurnShadeProfile();
    const double pi = 3.14159265358979;
    const double D = std::sqrt(100.0 * 100.0 + 4.0 * 4.0);
    auto nearInteger = [](double v, double margin) { return std::fabs(v - std::floor(v + 0.5)) < margin; };
    for (float offset : {20.0f, 50.0f}) {
        SCOPED_TRACE(offset);
        auto result = Blank(W, H, 0xDEADBEEFu);
        Curl(&host, 1, *front, *result, offset, 0.0f, 50.0f);
        const double r = D / 2 * 0.5, F = D / 2 - (D + r) * offset * 0.01;
        int curled = 0, lit = 0, flat = 0, gone = 0;
        for (int c = 0; c < W; ++c) {
            const uint32_t got = result->PixelRow(1)[c];
            const double u = c + 1 - 50.0, d = u - F;
            if (nearInteger(d, 0.01) || nearInteger(d - r, 0.01) || std::fabs(d) < 0.01)
                continue;
            if (d <= 0) {
                EXPECT_EQ(front->PixelRow(1)[c], got) << c;  // the back lies past the page's edge
                ++flat;
                continue;
            }
            if (d > r) {
                EXPECT_EQ(0u, got) << c;
                ++gone;
                continue;
            }
            const double k = 1024.0 * d / r, theta = std::asin(d / r);
            if (nearInteger(k, 0.02))
                continue;
            // Light and Shade are percentages times 0.01 in single precision.
            const int shade = int(50.0f * 0.01f * shadeProfile[int(k)]);
            const int light = int(30.0f * 0.01f * lightProfile[int(k)]);
            const double frontX = F + r * theta + 50.0, backX = F + r * (pi - theta) + 50.0;
            const bool back = backX < 100.0;
            if (!back && frontX >= 100.0) {
                if (!nearInteger(frontX, 0.02)) {
                    EXPECT_EQ(0u, got) << c;  // the rising front has left the page too
                    ++gone;
                }
                continue;
            }
            const double sampled = back ? backX : frontX;
            if (sampled < 1.5 || nearInteger(sampled, 0.02))
                continue;
            const int column = int(sampled) - 1;
            const int amount = back ? light : -shade;
            const uint32_t alpha = r - d <= 1.0 ? (255u * uint32_t(255.0 * (r - d))) >> 8 : 255u;
            if (alpha < 255 && back)
                continue;  // two partly covered layers: left to the compositing tests
            EXPECT_EQ(alpha, got >> 24) << c;
            EXPECT_EQ(uint32_t(std::min(255, 100 + amount)), (got >> 16) & 255u) << c;
            EXPECT_EQ(uint32_t(std::min(255, 200 + amount)), (got >> 8) & 255u) << c;
            EXPECT_NEAR(std::max(0, std::min(255, 2 * column + amount)), int(got & 255u), 2) << c;
            ++curled;
            lit += back ? 1 : 0;
        }
        EXPECT_GT(curled, 15);
        EXPECT_GT(flat, 20);
        EXPECT_GT(gone, 2);
        if (offset == 50.0f)
            EXPECT_GT(lit, 5);
        else
            EXPECT_EQ(0, lit);
    }
}

TEST(PageTurnEffect, TheTurnStartsAtTheCornerTheDirectionPointsTo)
{
    // A little Offset turns only the page's far corner away (transparent there); the other three
    // corners stay. Direction 0 turns the right edge, both its corners at once, first.
    TestHost host;
    const int W = 40, H = 30;
    auto front = OpaquePage(W, H, 11);
    const struct {
        float direction, offset;
        bool topLeft, topRight, bottomLeft, bottomRight;  // turned away
    } cases[] = {
        {45, 8, false, false, false, true},
        {135, 8, false, false, true, false},
        {225, 8, true, false, false, false},
        {-45, 8, false, true, false, false},
        {0, 25, false, true, false, true},
    };
    for (const auto& c : cases) {
        auto result = Blank(W, H, 0xDEADBEEFu);
        Curl(&host, 2, *front, *result, c.offset, c.direction, 10.0f);
        const struct {
            int x, y;
            bool turned;
        } corners[] = {{0, 0, c.topLeft}, {W - 1, 0, c.topRight}, {0, H - 1, c.bottomLeft}, {W - 1, H - 1, c.bottomRight}};
        for (const auto& k : corners) {
            if (k.turned)
                EXPECT_EQ(0u, result->PixelRow(k.y)[k.x]) << c.direction << " at " << k.x << ", " << k.y;
            else
                EXPECT_EQ(front->PixelRow(k.y)[k.x], result->PixelRow(k.y)[k.x])
                    << c.direction << " at " << k.x << ", " << k.y;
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

// Today's sampling and shading of a face kept one channel at a time, as a slow reference.
namespace slow_page {

uint32_t Byte(uint32_t p, int shift)
{
    return (p >> shift) & 255u;
}

uint32_t Fetch(const PixWorld& image, int32_t row, int32_t column)
{
    const int32_t width = image.Width(), height = image.Height();
    if (!image.HasPixels() || width <= 0 || height <= 0)
        return 0;
    if (row >= 1 && row <= height && column >= 1 && column <= width)
        return image.PixelRow(row - 1)[column - 1];
    const int32_t r = row < 1 ? 1 : (row > height ? height : row);
    const int32_t c = column < 1 ? 1 : (column > width ? width : column);
    return image.PixelRow(r - 1)[c - 1] & 0x00FFFFFFu;
}

int32_t RoundToFixed16(float v)
{
    const double t = double(v) * 65536.0 + 0.5;
    int32_t i = int32_t(t);
    if (double(i) > t)
        --i;
    return i;
}

uint32_t Sample(const PixWorld& image, bool best, float x, float y)
{
    if (!best)
        return Fetch(image, int32_t(y), int32_t(x));
    const int32_t fx16 = RoundToFixed16(x), fy16 = RoundToFixed16(y);
    const int32_t c = fx16 >> 16, r = fy16 >> 16;
    const int32_t fx = fx16 & 65535, fy = fy16 & 65535;
    const uint32_t p00 = Fetch(image, r, c);
    if (fx == 0 && fy == 0)
        return p00;
    const uint32_t p01 = Fetch(image, r, c + 1), p10 = Fetch(image, r + 1, c), p11 = Fetch(image, r + 1, c + 1);
    uint32_t p = 0;
    for (int s = 0; s < 32; s += 8) {
        const int32_t a = int32_t(Byte(p00, s)), b = int32_t(Byte(p01, s));
        const int32_t cc = int32_t(Byte(p10, s)), d = int32_t(Byte(p11, s));
        const int32_t top = a + (((b - a) * fx) >> 16);
        const int32_t bottom = cc + (((d - cc) * fx) >> 16);
        p |= (uint32_t(top + (((bottom - top) * fy) >> 16)) & 255u) << s;
    }
    return p;
}

uint32_t Shade(const PixWorld& image, bool useBack, bool best, int16_t opacity, uint32_t coverage, bool has, float x,
               float y, int32_t amount)
{
    if (!has)
        return 0;
    const uint32_t p = Sample(image, best, x, y);
    uint32_t alpha = p >> 24;
    uint32_t colour = 0;
    if (useBack) {
        if (opacity < 255)
            alpha = (alpha * uint32_t(opacity)) >> 8;
        for (int s = 0; s < 24; s += 8) {
            const int32_t c = int32_t(Byte(p, s)) + amount;
            colour |= uint32_t(c > 255 ? 255 : (c < 0 ? 0 : c)) << s;
        }
    } else {
        for (int s = 0; s < 24; s += 8) {
            const int32_t c = int32_t(Byte(p, s)) - amount;
            colour |= uint32_t(c < 0 ? 0 : (c > 255 ? 255 : c)) << s;
        }
    }
    if (coverage < 255)
        alpha = (alpha * coverage) >> 8;
    return colour | alpha << 24;
}

}  // namespace slow_page

TEST(PageTurnEffect, ShadedSamplesEqualTheSlowCopy)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {37, 1}, {1, 23}, {7, 5}, {33, 17}};
    ReferenceRandom random(41);
    auto unit = [&] { return float(random.Next()) / 32767.0f; };
    uint32_t seed = 90;
    for (const Size& size : sizes) {
        auto front = effect_test::RandomWorld(size.width, size.height, seed++);
        auto back = effect_test::RandomWorld(size.width, size.height, seed++);
        // Opaque and clear pixels among the random alphas.
        front->PixelRow(0)[0] |= 0xFF000000u;
        back->PixelRow(size.height - 1)[size.width - 1] &= 0x00FFFFFFu;
        auto result = Blank(size.width, size.height, 0);
        for (int16_t quality : {int16_t(1), int16_t(2)})
            for (float transparency : {0.0f, 37.5f, 100.0f}) {
                SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " quality " << quality
                                                << " transparency " << transparency);
                TestHost host;
                PageTurnEffect effect(&host, quality, front.get(), back.get(), result.get(), 30.0f, 50.0f,
                                      transparency, 40.0f, 30.0f, 20.0f);
                const int32_t drop = SaturatingTrunc(double(transparency * 2.555f));
                const int16_t opacity = int16_t(std::min(std::max(255 - drop, 0), 255));
                for (int trial = 0; trial < 400; ++trial) {
                    // Points in and around the page (1-based), a quarter of them on whole pixels.
                    float x = -2.0f + unit() * float(size.width + 4);
                    float y = -2.0f + unit() * float(size.height + 4);
                    if (trial % 4 == 0) {
                        x = std::floor(x);
                        y = std::floor(y);
                    }
                    const bool useBack = trial % 2 == 0;
                    const bool has = trial % 11 != 0;
                    const int32_t amount = int32_t(random.Next() % 701) - 350;
                    const uint32_t coverage = trial % 3 == 0 ? 255u : uint32_t(random.Next() % 256);
                    uint32_t out = coverage << 24;
                    effect.ShadeSample(useBack, &out, has, x, y, amount);
                    const uint32_t expected = slow_page::Shade(useBack ? *back : *front, useBack, quality == 2,
                                                               opacity, coverage, has, x, y, amount);
                    ASSERT_EQ(expected, out) << "at " << x << ", " << y << " amount " << amount << " coverage "
                                             << coverage << (useBack ? " back" : " front");
                }
            }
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
