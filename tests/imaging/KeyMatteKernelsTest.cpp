#include "imaging/KeyMatteKernels.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
constexpr uint32_t kGuard = 0xDEADBEEF;

// A world over caller memory with one guard row above and below, so that a write outside the
// image shows up; either row order.
class Canvas {
public:
    Canvas(int width, int height, uint32_t fill = 0, bool bottomUp = false)
        : w(width), h(height), mem(size_t((height + 2) * width), kGuard),
          world(int16_t(width), bottomUp ? -height : height, mem.data() + width, 0)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                At(x, y) = fill;
    }
    uint32_t& At(int x, int y) { return world.PixelRow(y)[x]; }
    int Alpha(int x, int y) { return int(At(x, y) >> 24); }
    void SetAlpha(int x, int y, int a) { At(x, y) = (At(x, y) & 0xFFFFFF) | (uint32_t(a) << 24); }
    bool GuardsIntact() const
    {
        for (int x = 0; x < w; ++x)
            if (mem[size_t(x)] != kGuard || mem[size_t((h + 1) * w + x)] != kGuard)
                return false;
        return true;
    }
    std::vector<int> AlphaRow(int y)
    {
        std::vector<int> row;
        for (int x = 0; x < w; ++x)
            row.push_back(Alpha(x, y));
        return row;
    }

    int w, h;
    std::vector<uint32_t> mem;
    PixWorld world;
};

Rect Whole(const Canvas& c) { return Rect{0, 0, int16_t(c.h), int16_t(c.w)}; }

} // namespace

// ---- Keyers ----

TEST(KeyRows, RGBDifferenceThresholdIsSixTimesTruncatedTolerance)
{
    const uint32_t key = Px(9, 100, 100, 100);
    struct Case {
        uint32_t pixel;
        int alpha;
    } cases[] = {
        {Px(77, 100, 100, 100), 0},   // the key itself
        {Px(77, 104, 104, 104), 0},   // D = 12 = 6 x trunc(2.9)
        {Px(77, 96, 96, 96), 0},      // D = 12 below the key
        {Px(77, 105, 104, 104), 255}, // D = 13
        {Px(77, 100, 100, 113), 255}, // D = 13 in blue alone
    };
    for (bool invert : {false, true}) {
        Canvas c(int(std::size(cases)), 1, 0, true);
        for (int x = 0; x < c.w; ++x)
            c.At(x, 0) = cases[x].pixel;
        RGBDifferenceKeyRows(c.world, key, 2.9f, invert);
        for (int x = 0; x < c.w; ++x) {
            EXPECT_EQ(c.Alpha(x, 0), invert ? 255 - cases[x].alpha : cases[x].alpha) << "case " << x;
            EXPECT_EQ(c.At(x, 0) & 0xFFFFFF, cases[x].pixel & 0xFFFFFF) << "colour kept, case " << x;
        }
    }
}

TEST(KeyRows, PremultAlphaRemovesMatteColourFromPartlyTransparentPixelsOnly)
{
    struct Case {
        uint32_t matte, pixel, expected;
    } cases[] = {
        // Black matte: a plain division by alpha (64 / (128/255) = 127.5).
        {Px(0, 0, 0, 0), Px(128, 64, 64, 64), Px(128, 127, 127, 127)},
        // Alpha 0.4: R (150 - 200 x 0.6) / 0.4 = 75, G below 0 gives 0, B 250 / 0.4 above 255 gives 255.
        {Px(0, 200, 200, 0), Px(102, 150, 10, 250), Px(102, 75, 0, 255)},
        {Px(0, 200, 200, 200), Px(0, 10, 20, 30), Px(0, 10, 20, 30)},
        {Px(0, 200, 200, 200), Px(255, 10, 20, 30), Px(255, 10, 20, 30)},
    };
    for (const Case& k : cases) {
        Canvas c(2, 2, k.pixel);
        PremultAlphaKeyRows(c.world, k.matte);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(c.At(x, y), k.expected) << std::hex << k.pixel;
    }
}

TEST(KeyRows, LumaKeyComparesColourLengthsWithinTolerance)
{
    struct Case {
        uint32_t key;
        float tolerance;
        uint32_t pixel;
        int alpha;
    } cases[] = {
        // Tolerance 5% gives 12.75; q = |L - Lk| / sqrt 2.
        {Px(0, 0, 0, 0), 5.0f, Px(255, 10, 10, 10), 0},       // q = 12.25
        {Px(0, 0, 0, 0), 5.0f, Px(0, 11, 11, 11), 255},       // q = 13.47
        {Px(0, 100, 100, 100), 5.0f, Px(255, 90, 90, 90), 0}, // q = 12.25
        {Px(0, 100, 100, 100), 5.0f, Px(0, 89, 89, 89), 255}, // q = 13.47
        {Px(0, 100, 100, 100), 5.0f, Px(0, 110, 110, 110), 0},
        // Tolerance 0: q < 0 never holds, not even for the key colour itself.
        {Px(0, 100, 100, 100), 0.0f, Px(0, 100, 100, 100), 255},
        {Px(0, 0, 0, 0), 0.0f, Px(0, 0, 0, 0), 255},
        // At the threshold, in single precision: q = 10 / 1.41421354f = 7.07106781f, and
        // tolerance 2.77296781539917f gives T = (t x 0.01f) x 255 = 7.07106781f as well, so q < T
        // fails (in double T would lie above q). One step of the tolerance either way decides.
        {Px(0, 0, 0, 0), 2.77296781539917f, Px(0, 10, 0, 0), 255},
        {Px(0, 0, 0, 0), 2.77296805381775f, Px(0, 10, 0, 0), 0},
        {Px(0, 0, 0, 0), 2.77296757698059f, Px(0, 10, 0, 0), 255},
    };
    for (bool invert : {false, true})
        for (const Case& k : cases) {
            Canvas c(1, 1, k.pixel);
            LumaKeyRows(c.world, k.key, k.tolerance, invert);
            EXPECT_EQ(c.Alpha(0, 0), invert ? 255 - k.alpha : k.alpha) << std::hex << k.pixel;
            EXPECT_EQ(c.At(0, 0) & 0xFFFFFF, k.pixel & 0xFFFFFF);
        }
}

TEST(KeyRows, LumaDarkerKeyClearsPixelsDarkerThanTheKey)
{
    const uint32_t key = Px(0, 100, 100, 100); // sum of squares 30000
    struct Case {
        uint32_t pixel;
        int alpha;
    } cases[] = {
        {Px(0, 100, 100, 100), 255}, // equal counts as not darker
        {Px(0, 100, 100, 99), 0},
        {Px(0, 173, 0, 0), 0},       // 29929
        {Px(0, 174, 0, 0), 255},     // 30276
    };
    for (bool invert : {false, true}) {
        Canvas c(int(std::size(cases)), 1);
        for (int x = 0; x < c.w; ++x)
            c.At(x, 0) = cases[x].pixel;
        LumaDarkerKeyRows(c.world, key, invert);
        for (int x = 0; x < c.w; ++x)
            EXPECT_EQ(c.Alpha(x, 0), invert ? 255 - cases[x].alpha : cases[x].alpha) << "case " << x;
    }
}

// ---- Alpha clean-up ----

TEST(AlphaCleanUpRows, SnapsFlatAlphaInPlaceLeftToRight)
{
    struct Case {
        std::vector<int> alpha;
        int spread, tolerance, low, high;
        std::vector<int> expected;
        const char* what;
    } cases[] = {
        {{253, 253, 253, 253, 253}, 1, 204, 0, 252, {255, 255, 255, 255, 253}, "flat near white snaps; last column kept"},
        {{253, 40, 253, 253, 253}, 1, 204, 0, 252, {253, 40, 253, 255, 253}, "a difference of 213 is not below 204"},
        {{3, 3, 3, 3, 3}, 1, 10, 5, 250, {0, 0, 0, 0, 3}, "flat near black snaps to 0"},
        {{128, 128, 128, 128, 128}, 1, 10, 100, 200, {128, 128, 128, 128, 128}, "between low and high stays"},
        // The left neighbour is read after its own clean-up: 247 then differs from 255 by 8.
        {{251, 247, 247, 247, 247}, 1, 5, 0, 245, {255, 247, 255, 247, 247}, "cleaned left neighbour"},
        // Spread 2, neighbours clipped to the row's ends.
        {{10, 10, 10, 200, 10}, 2, 50, 20, 250, {0, 10, 0, 200, 10}, "spread clipped at the ends"},
    };
    for (const Case& k : cases) {
        Canvas c(5, 1, Px(0, 1, 2, 3));
        for (int x = 0; x < 5; ++x)
            c.SetAlpha(x, 0, k.alpha[size_t(x)]);
        TestHost host;
        AlphaCleanUpRows(c.world, &host, k.spread, uint8_t(k.tolerance), uint8_t(k.low), uint8_t(k.high), Whole(c));
        EXPECT_EQ(c.AlphaRow(0), k.expected) << k.what;
        EXPECT_EQ(c.At(2, 0) & 0xFFFFFF, Px(0, 1, 2, 3)) << k.what;
        EXPECT_EQ(host.abortPolls.load(), 1) << k.what;
    }
}

TEST(AlphaCleanUpRows, WorksOnlyInsideTheRectangleAndTheImage)
{
    Canvas c(6, 4, Px(3, 0, 0, 0), true);
    TestHost host;
    AlphaCleanUpRows(c.world, &host, 1, 10, 5, 250, Rect{1, 1, 3, 5});
    const std::vector<int> untouched(6, 3);
    EXPECT_EQ(c.AlphaRow(0), untouched);
    EXPECT_EQ(c.AlphaRow(1), (std::vector<int>{3, 0, 0, 0, 3, 3}));
    EXPECT_EQ(c.AlphaRow(2), (std::vector<int>{3, 0, 0, 0, 3, 3}));
    EXPECT_EQ(c.AlphaRow(3), untouched);
    EXPECT_EQ(host.abortPolls.load(), 2);

    // A rectangle past the image's sides only reaches the image's pixels.
    Canvas big(6, 4, Px(3, 0, 0, 0));
    AlphaCleanUpRows(big.world, &host, 1, 10, 5, 250, Rect{-3, -3, 9, 12});
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(big.AlphaRow(y), std::vector<int>(6, 0));
    EXPECT_TRUE(big.GuardsIntact());
}

// ---- Grow and shrink ----

namespace {

// Alphas expected from one opaque pixel at (4, 4) of a 9 x 9 image grown by 1.5 pixels: one full
// pass and one of weight 128 per axis. Horizontally row 4 becomes 0 0 127 255 255 255 127 0 0;
// vertically each column spreads the same way (127 x 128 >> 8 = 63); in a field render the
// vertical amount is 0.75: one pass of weight 192 (255 -> 191, 127 -> 95).
const int kRow4[9] = {0, 0, 127, 255, 255, 255, 127, 0, 0};
const int kNear[9] = {0, 0, 63, 127, 127, 127, 63, 0, 0};
const int kFieldNear[9] = {0, 0, 95, 191, 191, 191, 95, 0, 0};

int GrownAlpha(int x, int y, bool field)
{
    if (field)
        return y == 4 ? kRow4[x] : (y == 3 || y == 5) ? kFieldNear[x] : 0;
    if (y >= 3 && y <= 5)
        return kRow4[x];
    return (y == 2 || y == 6) ? kNear[x] : 0;
}

} // namespace

TEST(GrowShrinkAlpha, OneAndAHalfPixelsIsOneFullPassAndOneOfWeight128)
{
    for (bool field : {false, true})
        for (bool grow : {true, false})
            for (bool bottomUp : {false, true}) {
                // Shrinking a transparent hole mirrors growing an opaque dot.
                const int on = grow ? 255 : 0, off = 255 - on;
                Canvas c(9, 9, Px(uint32_t(off), 10, 20, 30), bottomUp);
                c.SetAlpha(4, 4, on);
                TestHost host;
                host.fieldRendering = field;
                GrowShrinkAlpha(c.world, &host, grow ? 0x18000 : -0x18000, Whole(c));
                for (int y = 0; y < 9; ++y)
                    for (int x = 0; x < 9; ++x) {
                        const int g = GrownAlpha(x, y, field);
                        ASSERT_EQ(c.Alpha(x, y), grow ? g : 255 - g)
                            << "x " << x << " y " << y << " field " << field << " grow " << grow;
                        ASSERT_EQ(c.At(x, y) & 0xFFFFFF, Px(0, 10, 20, 30));
                    }
                // Per row of each horizontal pass, per row of each vertical sweep.
                EXPECT_EQ(host.abortPolls.load(), field ? 2 * 9 + 16 : 2 * 9 + 2 * 16);
            }
}

TEST(GrowShrinkAlpha, StaysInsideTheRectangleAndIgnoresAbort)
{
    // An opaque pixel just above the rectangle must not bleed in, nor may the rectangle's
    // alphas leak out.
    Canvas c(9, 9);
    c.SetAlpha(4, 2, 255);
    c.SetAlpha(4, 4, 200);
    TestHost host;
    host.SetAbortAfter(0);
    GrowShrinkAlpha(c.world, &host, 0x20000, Rect{3, 3, 6, 6});
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const bool inside = x >= 3 && x < 6 && y >= 3 && y < 6;
            const int expected = inside ? 200 : (x == 4 && y == 2) ? 255 : 0;
            EXPECT_EQ(c.Alpha(x, y), expected) << "x " << x << " y " << y;
        }

    // Zero amount: nothing at all.
    GrowShrinkAlpha(c.world, &host, 0, Whole(c));
    EXPECT_EQ(c.Alpha(4, 5), 200);
    EXPECT_EQ(c.Alpha(4, 6), 0);
}

TEST(GrowShrinkAlpha, RectangleLargerThanTheImageIsClipped)
{
    Canvas c(4, 4);
    c.SetAlpha(1, 1, 255);
    TestHost host;
    GrowShrinkAlpha(c.world, &host, 0x10000, Rect{-5, -5, 20, 20});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(c.Alpha(x, y), (x <= 2 && y <= 2) ? 255 : 0) << "x " << x << " y " << y;
    EXPECT_TRUE(c.GuardsIntact());
}

// ---- Bevel ----

namespace {

// B, G, R of one pixel.
struct Bgr {
    int b, g, r;
};
Bgr ColourAt(Canvas& c, int x, int y)
{
    const uint32_t p = c.At(x, y);
    return Bgr{int(p & 255), int((p >> 8) & 255), int((p >> 16) & 255)};
}

} // namespace

TEST(BevelRows, AngleZeroHalvesTheLeftAndLiftsTheRightColumns)
{
    // Intensity 0.5 at 0 degrees: top and bottom factors exactly 1, left 0.5, right 1.5.
    for (bool bottomUp : {false, true}) {
        Canvas c(8, 8, Px(77, 60, 200, 100), bottomUp);
        TestHost host;
        BevelRows(c.world, &host, Whole(c), 0.25f, 0.5f, 0.0f); // 8 x 0.25: two rings
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool left = x == 0 || (x == 1 && y >= 1 && y <= 6);
                const bool right = x == 7 || (x == 6 && y >= 1 && y <= 6);
                const uint32_t expected = left ? Px(77, 30, 100, 50) : right ? Px(77, 90, 255, 150) : Px(77, 60, 200, 100);
                ASSERT_EQ(c.At(x, y), expected) << "x " << x << " y " << y << " bottomUp " << bottomUp;
            }
    }
}

TEST(BevelRows, AngleNinetyShadesRowsAndFieldRendersMoveThemEveryOtherRing)
{
    // At 90 degrees the top factor is 0.5 and the bottom 1.5, the sides stay at 1.
    struct Case {
        bool field;
        std::vector<int> top, bottom; // blue of rows 0 and 7
        int row1;                     // blue of row 1, column 3
    } cases[] = {
        {false, {50, 50, 50, 50, 50, 50, 50, 50}, {150, 150, 150, 150, 150, 150, 150, 150}, 100},
        // The span doubles to two rings; the second ring stays on rows 0 and 7 and is one
        // column narrower on each side.
        {true, {50, 25, 25, 25, 25, 25, 25, 50}, {150, 225, 225, 225, 225, 225, 225, 150}, 100},
    };
    for (const Case& k : cases) {
        Canvas c(8, 8, Px(255, 100, 100, 100));
        TestHost host;
        host.fieldRendering = k.field;
        BevelRows(c.world, &host, Whole(c), 0.125f, 0.5f, 90.0f);
        std::vector<int> top, bottom;
        for (int x = 0; x < 8; ++x) {
            top.push_back(ColourAt(c, x, 0).b);
            bottom.push_back(ColourAt(c, x, 7).b);
            EXPECT_EQ(ColourAt(c, x, 0).r, top.back());
        }
        EXPECT_EQ(top, k.top) << "field " << k.field;
        EXPECT_EQ(bottom, k.bottom) << "field " << k.field;
        EXPECT_EQ(ColourAt(c, 3, 1).b, k.row1);
        EXPECT_EQ(ColourAt(c, 0, 3).b, 100) << "sides keep factor 1";
    }
}

TEST(BevelRows, SideFactorsAreSinglePrecision)
{
    // 30 degrees, intensity 0.8: sin rounds to 0.5f and cos to 0.866025388f, so top = 1 - 0.4f =
    // 0.600000024f (in double 0.59999996: 100 would become 59), bottom 1.4, left 0.307179689,
    // right 1.69282031. One ring on a 4 x 4 image of 100.
    Canvas c(4, 4, Px(255, 100, 100, 100));
    TestHost host;
    BevelRows(c.world, &host, Whole(c), 0.25f, 0.8f, 30.0f);
    EXPECT_EQ(ColourAt(c, 1, 0).g, 60);
    EXPECT_EQ(ColourAt(c, 2, 0).r, 60);
    EXPECT_EQ(ColourAt(c, 1, 3).g, 140);
    EXPECT_EQ(ColourAt(c, 0, 1).g, 30);
    EXPECT_EQ(ColourAt(c, 3, 2).g, 169);
    EXPECT_EQ(ColourAt(c, 0, 0).g, 18);  // 60 x 0.307179689 = 18.43
    EXPECT_EQ(ColourAt(c, 1, 1).g, 100);
}

TEST(BevelRows, CornerPixelGetsBothFactorsAndNothingHappensAtZero)
{
    Canvas c(4, 4, Px(255, 100, 100, 100));
    TestHost host;
    BevelRing(c.world, Whole(c), 0.5f, 1.0f, 1.5f, 1.0f);
    EXPECT_EQ(ColourAt(c, 0, 0).g, 50);
    EXPECT_EQ(ColourAt(c, 3, 3).g, 150);

    Canvas still(4, 4, Px(255, 100, 100, 100));
    BevelRows(still.world, &host, Whole(still), 0.0f, 0.5f, 0.0f);
    BevelRows(still.world, &host, Whole(still), 0.5f, 0.0f, 0.0f);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(still.At(x, y), Px(255, 100, 100, 100));
}

TEST(BevelRows, RingsWiderThanHalfTheImageKeepShadingTheCrossedColumns)
{
    // Ten rings asked of a four-column image (left 0.5, right 1.5). Rings 1 and 2 shade columns 0
    // and 3, then 1 and 2; ring 3 has crossed (left 2, right 2) and shades column 2 by the left
    // factor (150 to 75) and column 1 by the right (50 to 75) over rows 2 .. 17; ring 4 columns 3
    // and 0 over rows 3 .. 16; later rings lie outside the image.
    Canvas c(4, 20, Px(255, 100, 100, 100));
    TestHost host;
    BevelRows(c.world, &host, Whole(c), 0.5f, 0.5f, 0.0f);
    for (int y = 0; y < 20; ++y) {
        const int fromEdge = std::min(y, 19 - y);
        const std::vector<int> expected = fromEdge == 0   ? std::vector<int>{50, 100, 100, 150}
                                          : fromEdge == 1 ? std::vector<int>{50, 50, 150, 150}
                                          : fromEdge == 2 ? std::vector<int>{50, 75, 75, 150}
                                                          : std::vector<int>{75, 75, 75, 75};
        std::vector<int> blue;
        for (int x = 0; x < 4; ++x)
            blue.push_back(ColourAt(c, x, y).b);
        EXPECT_EQ(blue, expected) << "row " << y;
    }
    EXPECT_TRUE(c.GuardsIntact());

    // A rectangle one pixel outside the image: its first ring lies wholly outside, the second
    // is the image's border.
    Canvas out(4, 20, Px(255, 100, 100, 100));
    BevelRows(out.world, &host, Rect{-1, -1, 21, 5}, 0.1f, 0.5f, 0.0f);
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(ColourAt(out, 0, y).b, 50) << "row " << y;
        EXPECT_EQ(ColourAt(out, 1, y).b, 100) << "row " << y;
        EXPECT_EQ(ColourAt(out, 3, y).b, 150) << "row " << y;
    }
    EXPECT_TRUE(out.GuardsIntact());
}
