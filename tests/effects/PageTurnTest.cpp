/*
 * Renders page turns over small synthetic images and checks the pixels against closed-form
 * geometry, against a slow scalar copy and against each other. The first tests drive
 * PageTurnEffect through Curl; later ones build the effect directly to vary host, faces and abort
 * point. The slow_page functions redo one row a channel at a time, from point transform through
 * sampling and shading to compositing, reading the geometry out of the effect under test. The
 * fixture tests at the end set parameters in a key frame and run the same fold through
 * PageTurnRenderer into a world image.
 */
#include "effects/pageturn/PageTurnEffect.h"
#include "effects/pageturn/PageTurnProfiles.h"
#include "effects/pageturn/PageTurnRenderer.h"

#include "engine/IdRegistry.h"
#include "engine/KeyFrame.h"
#include "hosts/EngineServices.h"
#include "port/XGWorld.h"
#include "shapes/Matrix4.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/LookupTables.h"
#include "imaging/ReferenceRandom.h"
#include "tests/effects/EffectTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The width is even so that the centre, (20 + 1) / 2 = 10.5 in 1-based columns, falls between two
// pixels and an upright fold there splits the page into two halves of ten.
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
    // One image serves as both faces, so the flap shows the page's own pixels. The ASSERT below
    // returns from this helper only: after a failed render the calling test still runs its own
    // comparisons.
    PageTurnEffect effect(host, quality, &front, &front, &result, 30.0f, 50.0f, transparency, offset, direction,
                          radius);
    ASSERT_TRUE(effect.Render());
}

}  // namespace

// Offset 0 puts the fold half a diagonal from the centre, beyond every page point, so each pixel
// takes the flat path. The front keeps random alphas, which makes this a check that colour and
// alpha both pass through unchanged, even under nearly clear pixels.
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
            // Pixel c is page column c + 1, and its mirror is 21 - (c + 1): pixel 0 takes column
            // 20, which is pixel 19. The mirrored points are whole columns, so quality 2 has
            // nothing to blend and the match can be exact.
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
    // Each case changes one value and leaves the other two ordinary, so a difference points at
    // that value. 1e-40 is subnormal in single precision; its reciprocal would pass the largest
    // float, about 3.4e38.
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
    // Blue names a column uniquely only up to width 128, after which 2x wraps at 256. The 99-pixel
    // page ends at 196.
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
    // Odd sizes put the centre on a whole point, (50, 2). Row 1 is then y = 2, the centre row,
    // where a turn in direction 0 leaves only the horizontal distance u = c + 1 - 50 to reckon
    // with.
    const int W = 99, H = 3;
    auto front = ColumnPage(W, H);
    const float* lightProfile = PageTurnLightProfile();
    const float* shadeProfile = PageTurnShadeProfile();
    const double pi = 3.14159265358979;
    const double D = std::sqrt(100.0 * 100.0 + 4.0 * 4.0);
    // The test computes in double and the effect in single precision, so a value close to a whole
    // number may truncate differently in the two. Columns within the margin are passed over.
    auto nearInteger = [](double v, double margin) { return std::fabs(v - std::floor(v + 0.5)) < margin; };
    for (float offset : {20.0f, 50.0f}) {
        SCOPED_TRACE(offset);
        auto result = Blank(W, H, 0xDEADBEEFu);
        Curl(&host, 1, *front, *result, offset, 0.0f, 50.0f);
        // D is about 100.08 and r 25.02. Offset 20 gives a fold at 50.04 - 125.1 x 0.2 = 25.02,
        // Offset 50 one at 50.04 - 62.55 = -12.51.
        const double r = D / 2 * 0.5, F = D / 2 - (D + r) * offset * 0.01;
        int curled = 0, lit = 0, flat = 0, gone = 0;
        for (int c = 0; c < W; ++c) {
            const uint32_t got = result->PixelRow(1)[c];
            const double u = c + 1 - 50.0, d = u - F;
            if (nearInteger(d, 0.01) || nearInteger(d - r, 0.01) || std::fabs(d) < 0.01)
                continue;
            // Over the flat part the back lies at F + pi r - d, at Offset 50 at least -12.51 +
            // 78.60 = 66.1, and the page ends at u = 50. The front alone therefore decides the
            // pixel.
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
            // At Offset 50 the column with u = 0 has d = 12.51, half of r, so k is 512 to within
            // rounding and the column is skipped.
            if (nearInteger(k, 0.02))
                continue;
            // Light and Shade are percentages times 0.01 in single precision.
            const int shade = int(50.0f * 0.01f * shadeProfile[int(k)]);
            const int light = int(30.0f * 0.01f * lightProfile[int(k)]);
            // Adding 50 turns u back into a 1-based page column. At Offset 50, c = 59 has u = 10
            // and d = 22.51; asin(0.8997) is 1.119, so the back samples -12.51 + 25.02 x 2.0226 +
            // 50 = 88.09, which is pixel column 87.
            const double frontX = F + r * theta + 50.0, backX = F + r * (pi - theta) + 50.0;
            // The back is drawn over the front and this page is opaque, so wherever the back lands
            // on the page the front need not be worked out. 100 is the first position past the 99
            // columns.
            const bool back = backX < 100.0;
            // With no back on the page and the front's sample past its edge, nothing is drawn
            // although d is still below r. At Offset 20, c = 97 has d = 22.98 and its front sample
            // falls near 104.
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
            // Neighbouring columns differ by 2 in blue, so the tolerance allows a sample to land
            // one column off. Red and green are the same in every column and are compared exactly.
            EXPECT_NEAR(std::max(0, std::min(255, 2 * column + amount)), int(got & 255u), 2) << c;
            ++curled;
            lit += back ? 1 : 0;
        }
        // The loop skips many columns, so these counts make sure that the flat, curled and empty
        // cases were really compared.
        EXPECT_GT(curled, 15);
        EXPECT_GT(flat, 20);
        EXPECT_GT(gone, 2);
        // At Offset 20 even the nearest back sample, 25.02 + 25.02 x pi / 2 + 50 = 114.3, is past
        // the page. At Offset 50 the back comes onto it once d passes about 15, some ten columns
        // before the silhouette.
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
    // Offset 8 only just clears a corner: with D = 51.40 and r = 2.57 the silhouette lies at
    // 23.95, and the corner pixel at (19.5 + 14.5) x 0.7071 = 24.04. The right edge is only 19.5
    // from the centre, so direction 0 needs the larger Offset 25, which puts the silhouette at
    // 14.78.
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
        // Rules out that the two renders agree merely because both left the front untouched.
        EXPECT_FALSE(pixworld_test::SamePixels(*front, *a));
    }
}

// Rows are asked for one by one, though rendered in bands: a stop at any row keeps every row from it
// on as it was and leaves the rows before it rendered.
TEST(PageTurnEffect, AStopKeepsTheRowsFromTheStoppedOneOn)
{
    // These hide the file's smaller page size; this test needs more rows to stop at.
    const int kW = 70, kH = 40;
    auto front = effect_test::RandomWorld(kW, kH, 11);
    auto back = effect_test::RandomWorld(kW, kH, 12);
    TestHost host;
    auto whole = Blank(kW, kH, 0);
    PageTurnEffect full(&host, 2, front.get(), back.get(), whole.get(), 60, 50, 30, 40, 30, 40);
    ASSERT_TRUE(full.Render());
    // 0 stops before anything is drawn and 39 leaves just the last row undone. The others include
    // 15, 16 and 17, so that stops fall just before, on and just after a multiple of 16.
    for (int rendered : {0, 1, 15, 16, 17, 33, 39}) {
        auto result = Blank(kW, kH, 0xDEADBEEFu);
        PageTurnEffect effect(&host, 2, front.get(), back.get(), result.get(), 60, 50, 30, 40, 30, 40);
        // The full render and earlier passes have already polled this host, so the count starts
        // again from zero for each stop. The poll after the first `rendered` ones is the one that
        // stops.
        host.abortPolls = 0;
        host.SetAbortAfter(rendered);
        EXPECT_FALSE(effect.Render()) << rendered;
        host.SetAbortAfter(-1);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(result->PixelRow(y)[x], y < rendered ? whole->PixelRow(y)[x] : 0xDEADBEEFu)
                    << "stopped after " << rendered << " rows, pixel " << x << ", " << y;
    }
}

// Today's sampling and shading of a face kept one channel at a time, as a slow reference.
namespace slow_page {

uint32_t Byte(uint32_t p, int shift)
{
    return (p >> shift) & 255u;
}

// Rows and columns are 1-based. A point off the image yields the nearest edge pixel with alpha 0,
// so blending across the border fades the alpha while the colour stays that of the edge: column 0
// reads column 1's colour.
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
    // Rounds to the nearest 16.16 value, halves upwards. The cast truncates towards zero, so
    // negative values need the step down: -2 / 65536 gives t = -1.5, the cast gives -1, and the
    // correction gives -2.
    const double t = double(v) * 65536.0 + 0.5;
    int32_t i = int32_t(t);
    if (double(i) > t)
        --i;
    return i;
}

uint32_t Sample(const PixWorld& image, bool best, float x, float y)
{
    // Nearest sampling truncates towards zero, so every coordinate between -1 and 1 reads row or
    // column 0, which Fetch treats as outside. The interpolating path below shifts instead and so
    // rounds down: -0.5 becomes column -1 with fraction 32768.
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
        // The shift rounds the difference down, also when it is negative. Halfway from 10 to 5
        // gives 10 + (-2.5 rounded to -3) = 7, and halfway from 5 to 10 gives 5 + 2 = 7. Rounding
        // towards zero would give 8 for the first.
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
        // Full opacity must skip the product, because 255 x 255 >> 8 is 254 and would make an
        // opaque flap slightly transparent. The coverage test further down has the same reason.
        if (opacity < 255)
            alpha = (alpha * uint32_t(opacity)) >> 8;
        // Light is added to the back and shade subtracted from the front. Amounts can have either
        // sign, so both directions clamp at both ends.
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
    // Coverage scales alpha alone and leaves the colour as it is: coverage 127 on an opaque sample
    // gives 255 x 127 >> 8 = 126.
    if (coverage < 255)
        alpha = (alpha * coverage) >> 8;
    return colour | alpha << 24;
}

}  // namespace slow_page

// Calls the effect's ShadeSample on its own, without going through a fold, so that opacity,
// coverage, amount and position vary independently of any geometry.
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
                // Works out the opacity the effect should have derived: transparency 0 gives 255,
                // 37.5 gives 95.8 cut to 95 and so 160, and 100 gives 255.5 cut to 255 and so 0.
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
                    // Where the face does not reach, the result must be clear black whatever the
                    // coverage and the position.
                    const bool has = trial % 11 != 0;
                    // -350 to 350 is wide enough to drive any channel value past 0 and past 255.
                    const int32_t amount = int32_t(random.Next() % 701) - 350;
                    const uint32_t coverage = trial % 3 == 0 ? 255u : uint32_t(random.Next() % 256);
                    // The output pixel is also an input: it arrives with the coverage in its top
                    // byte and is replaced by the shaded sample.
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

namespace slow_page {

// Composites a over b with colours not multiplied by alpha. The early returns hand on whole
// pixels, colour bytes included, so even the colour under a clear pixel must match.
uint32_t Over(uint32_t a, uint32_t b)
{
    const uint32_t aa = a >> 24, ba = b >> 24;
    if (aa == 0)
        return b;
    if (aa == 255 || ba == 0)
        return a;
    uint32_t out = 0;
    if (ba == 255) {
        for (int s = 0; s < 24; s += 8) {
            const int32_t ac = int32_t(Byte(a, s)), bc = int32_t(Byte(b, s));
            // Over an opaque pixel this is a plain blend by a's alpha: 200 over 100 at alpha 128
            // gives 100 + (100 x 128 >> 8) = 150.
            out |= (uint32_t(bc + (((ac - bc) * int32_t(aa)) >> 8)) & 255u) << s;
        }
        return out | 0xFF000000u;
    }
    // w is what b still contributes. With both alphas 128 it is 127 x 128 >> 8 = 63, alpha is 191,
    // and 200 over 100 gives (25600 + 6300) / 191 = 167. The divisor cannot be zero, as a's alpha
    // is at least 1 here.
    const uint32_t w = ((255u - aa) * ba) >> 8;
    const uint32_t alpha = (aa + w) & 255u;
    for (int s = 0; s < 24; s += 8)
        out |= (((Byte(a, s) * aa + Byte(b, s) * w) / alpha) & 255u) << s;
    return out | alpha << 24;
}

// Today's row, one pixel at a time in scalar float, from the effect's geometry.
void RenderRow(const PageTurnEffect& e, int32_t y, uint32_t* row)
{
    const float kPi = 3.14159265358979f;
    const bool best = e.quality == 2;
    const float r = e.radius;
    const float* lightProfile = PageTurnLightProfile();
    const float* shadeProfile = PageTurnShadeProfile();
    // Columns are 1-based and columnCount itself is excluded, so the row must have room for
    // columnCount - 1 pixels.
    for (int32_t x = 1; x < e.columnCount; ++x) {
        PagePoint curl;
        // In curl coordinates x runs along the turn and y along the fold. Curling moves a point
        // only in x, which is why curl.y is reused unchanged when the sample points go back to the
        // page.
        e.toCurl.TransformPoint(curl, PagePoint{float(x), float(y), 1.0f});
        const float d = curl.x - e.fold;
        if (!(d <= 0.0f) && d > r) {
            row[x - 1] = 0;
            continue;
        }
        int32_t lightAmount = 0, shadeAmount = 0;
        float s1 = 0.0f, s2;
        uint32_t coverage = 255;
        const bool flat = d <= 0.0f;
        if (flat) {
            // The turned-over flap lying on the flat part: its source moves one unit further past
            // the fold for each unit d falls below zero. With radius 0 this is a plain mirror,
            // fold - d.
            s2 = e.fold + 2.0f * e.quarter - d;
        } else {
            const float edge = r - d;
            if (edge <= 1.0f && r > d)
                coverage = uint32_t(int32_t(255.0f * edge));
            const float ratio = d * e.inverseRadius;
            // Maps a ratio of -1 to 1 onto table positions 0 to 400 in 16.16. Ratio 0.501 is
            // position 300.2: index 300 with f = 51, so the entries weigh 205 and 51 out of 256.
            // Index 400 still reads the entry after it, so the table must hold at least 402.
            const int32_t t = SaturatingTrunc(double((ratio + 1.0f) * 200.0f * 65536.0f));
            const int32_t index = std::min(std::max(t >> 16, 0), 400);
            const int32_t f = (t & 65535) >> 8;
            const int32_t value = (f * gArcSinTable.value[index + 1] + (256 - f) * gArcSinTable.value[index]) >> 8;
            const float theta = float(value) / 65536.0f;
            s1 = e.fold + r * theta;
            s2 = e.fold + e.quarter + r * (kPi / 2.0f - theta);
            // The ratio picks one of the profile entries without interpolation. The clamp keeps
            // the index inside the table when rounding takes the ratio slightly past an end.
            const int32_t k = std::min(std::max(int32_t(int16_t(SaturatingTrunc(double(1024.0f * ratio)))), 0),
                                       kPageTurnProfileEntries - 1);
            lightAmount = int32_t(e.light * lightProfile[k]);
            shadeAmount = int32_t(e.shade * shadeProfile[k]);
        }
        // The lower limits belong to the page and the upper ones do not, so a sample exactly on
        // maxX or maxY is off it.
        auto inside = [&e](const PagePoint& p) {
            return !(p.x < e.minX || p.x >= e.maxX || p.y < e.minY || p.y >= e.maxY);
        };
        PagePoint backPoint;
        e.toPage.TransformPoint(backPoint, PagePoint{s2, curl.y, 1.0f});
        // On the flat part the front is sampled at the pixel itself, not through two transforms,
        // so no rounding can shift it and an unturned page comes back exactly.
        PagePoint frontPoint{float(x), float(y), 1.0f};
        if (!flat)
            e.toPage.TransformPoint(frontPoint, PagePoint{s1, curl.y, 1.0f});
        const uint32_t back = Shade(*e.back, true, best, e.opacity, coverage, inside(backPoint), backPoint.x,
                                    backPoint.y, lightAmount);
        const uint32_t front = Shade(*e.front, false, best, e.opacity, coverage, flat || inside(frontPoint),
                                     frontPoint.x, frontPoint.y, shadeAmount);
        // The back is nearer the viewer than the front wherever both cover a pixel, so the order
        // of the arguments matters.
        row[x - 1] = Over(back, front);
    }
}

}  // namespace slow_page

// Whole renders against the slow row over random turns: sizes whose rows end in every way a run of
// four can, frame and field, both qualities, alone and on the pool.
TEST(PageTurnEffect, RendersEqualTheSlowRowsOnRandomTurns)
{
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1, 1}, {2, 3}, {3, 1}, {1, 9}, {5, 4}, {8, 6}, {67, 13}, {130, 9}, {41, 70}};
    ReferenceRandom random(5);
    auto uniform = [&](float lo, float hi) { return lo + (hi - lo) * float(random.Next()) / 32767.0f; };
    TestHost single;
    TestHost multi(4);
    ASSERT_NE(multi.GetWorkerPool(), nullptr);
    uint32_t seed = 300;
    int curled = 0, mismatched = 0;
    for (const Size& size : sizes) {
        auto front = effect_test::RandomWorld(size.width, size.height, seed++);
        auto back = effect_test::RandomWorld(size.width, size.height, seed++);
        // Opaque pixels among the random alphas, so that the back's over takes every branch.
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; x += 2) {
                front->PixelRow(y)[x] |= 0xFF000000u;
                back->PixelRow(y)[(x + y) % size.width] |= 0xFF000000u;
            }
        for (int trial = 0; trial < 24 && mismatched < 5; ++trial) {
            const int16_t quality = trial % 2 == 0 ? 2 : 1;
            const float transparency = trial % 3 == 0 ? 0.0f : uniform(0.0f, 100.0f);
            float offset = uniform(-10.0f, 110.0f), direction = uniform(-360.0f, 360.0f);
            // Every fifth trial takes a nearly zero radius, where the curved strip is far narrower
            // than a pixel and the reciprocal of the radius is very large.
            float radius = trial % 5 == 4 ? uniform(0.0f, 0.01f) : uniform(0.0f, 120.0f);
            if (trial % 6 == 5) {
                // Upright or level folds on whole pixels put faces' points on the page's very edges.
                direction = float(90 * (random.Next() % 4));
                offset = float(random.Next() % 101);
                radius = 0.0f;
            }
            const bool field = trial % 4 == 3;
            TestHost& host = trial % 3 == 1 ? multi : single;
            auto result = Blank(size.width, size.height, 0xDEADBEEFu);
            // The order in which the two uniform calls for light and shade run is left to the
            // compiler, so their values may swap between builds. The comparison still holds, as
            // the slow row reads both from the effect.
            PageTurnEffect effect(&host, quality, front.get(), back.get(), result.get(), uniform(-50.0f, 150.0f),
                                  uniform(-50.0f, 150.0f), transparency, offset, direction, radius);
            // The constructor takes no field setting, so the geometry is set a second time with it
            // before rendering.
            effect.SetGeometry(offset, direction, radius, field);
            ASSERT_TRUE(effect.Render());
            std::vector<uint32_t> expected(size_t(size.width));
            for (int y = 1; y <= size.height && mismatched < 5; ++y) {
                slow_page::RenderRow(effect, y, expected.data());
                const uint32_t* got = result->PixelRow(y - 1);
                for (int x = 0; x < size.width; ++x) {
                    // Counts pixels that are neither clear nor equal to the front, to prove at the
                    // end that the trials really showed turned or shaded page.
                    curled += expected[size_t(x)] != 0 && expected[size_t(x)] != front->PixelRow(y - 1)[x];
                    if (got[x] != expected[size_t(x)]) {
                        ++mismatched;
                        ADD_FAILURE() << size.width << "x" << size.height << " trial " << trial << " pixel " << x
                                      << ", " << y - 1 << ": " << std::hex << got[x] << " want "
                                      << expected[size_t(x)];
                        // One report a row is enough, and the loops end after five mismatches, so
                        // a broken render does not flood the log.
                        break;
                    }
                }
            }
        }
    }
    EXPECT_GT(curled, 2000);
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
    // Over the whole table: light is zero up to entry 242 and elsewhere a whole number of at most
    // 100, and shade never falls from the fold to the silhouette. The entry is 1024 d / r, so 512
    // is halfway.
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

// Sets up a page that covers a world of the same size pixel for pixel, folded flat through its
// centre. Tests change the key frame first and build the renderer afterwards, as Transform reads
// the frame when it is called. The host is declared before the frame because the frame is
// constructed with its address.
class PageTurnRendererTest : public testing::Test {
protected:
    PageTurnRendererTest() : frame(&host)
    {
        InstallEngineServices();
        host.SetFrameSize(kW, 40);
        host.GetFrameWorld()->SetBounds(Rect{0, 0, 40, kW});
        // Every parameter gets its default first; the three turn parameters have to follow, or the
        // defaults would overwrite them.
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

// The same fold as the effect's flat fold test, now through the key frame, the transform and the
// drawing into the world: all of these must leave the pixels exactly in place.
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
            // With the flap invisible the left half shows the page itself, not mirrored. The right
            // half is still empty, since the page has been turned away from it.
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
            // The flap is a different image from the page, so a renderer that mixed up the two
            // faces would show the wrong pixels here.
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
    // The fill setting outlives this test, so it is put back once the renderer is gone and before
    // any assertion can leave the function.
    SetNewPixelFillForTest(-1);
    // Fewer polls than the 40 rows shows that the render really was cut short and did not simply
    // draw nothing.
    EXPECT_LT(host.abortPolls.load(), 40);
    for (uint32_t p : pixworld_test::Pixels(*world))
        ASSERT_EQ(p, 0xFF112233u);
}
