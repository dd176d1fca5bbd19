/*
 * Checks the pixel arithmetic and clipping of PixWorld's compositing and polygon calls against
 * values worked by hand, against the same outline drawn edge by edge, or against a plain per-pixel
 * copy of the rule. Alpha products are shifted right by 8 with the remainder dropped, so many
 * expected values sit one below the exact result, while a factor of 255 often has to bypass the
 * multiplication. The polygon painters run against fake services: the fixture saves the installed
 * ones, resets the shared record and installs the fakes, which note their arguments and paint a
 * fixed block. Where a painter works through a temporary matte, it then lays that block over the
 * target, so both the recorded call and the final pixels are checked. The services are global,
 * which is why each fixture test puts the saved ones back.
 */
#include "imaging/BlendPixelOver.h"
#include "imaging/PixWorld.h"
#include "imaging/PolygonServices.h"
#include "shapes/BaseLight.h"
#include "imaging/FloatPoint.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Arguments are not masked, so each must lie in 0..255 or it spills into the next channel. Blue
// comes first and lands in the lowest byte: Pixel(1, 2, 3, 40) is 0x28030201.
uint32_t Pixel(uint32_t b, uint32_t g, uint32_t r, uint32_t a)
{
    return a << 24 | r << 16 | g << 8 | b;
}

using pixworld_test::Fill;
using pixworld_test::Frame;
using pixworld_test::SamePixels;

// Opaque and different everywhere: B = column, G = row.
void FillPattern(PixWorld& w)
{
    // Coordinates go into eight bits each, so pixels stay distinct only up to 256 columns and
    // rows. Within that, a wrong pixel found in a destination tells which source position it was
    // read from.
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x)
            w.PixelRow(y)[x] = Pixel(uint32_t(x), uint32_t(y), 77, 255);
}

} // namespace

TEST(BlendPixelOver, Cases)
{
    struct Case {
        const char* name;
        uint32_t destination, source, expected;
    };
    // Half over half, channel by channel: blue 128 x 255 / 191 = 170, green 63 x 255 / 191 = 84,
    // red (128 x 100 + 63 x 200) / 191 = 132, each truncated. Dividing by the resulting alpha
    // means colours are stored unmultiplied.
    const Case cases[] = {
        {"transparent source leaves", Pixel(1, 2, 3, 40), Pixel(200, 200, 200, 0), Pixel(1, 2, 3, 40)},
        {"opaque source copies", Pixel(1, 2, 3, 40), Pixel(9, 8, 7, 255), Pixel(9, 8, 7, 255)},
        {"empty destination takes all", Pixel(1, 2, 3, 0), Pixel(9, 8, 7, 20), Pixel(9, 8, 7, 20)},
        // Opaque destination: d + ((s - d) * 128 >> 8); -255 * 128 >> 8 floors to -128.
        {"half over opaque", Pixel(255, 0, 100, 255), Pixel(0, 255, 101, 128), Pixel(127, 127, 100, 255)},
        // l = 127 * 128 >> 8 = 63, alpha 191; (128 s + 63 d) / 191.
        {"half over half", Pixel(0, 255, 200, 128), Pixel(255, 0, 100, 128), Pixel(170, 84, 132, 191)},
    };
    for (const Case& c : cases) {
        // The blend writes its result over the destination pixel, so each case works on a copy and
        // the table can stay const.
        uint32_t d = c.destination;
        BlendPixelOver(&d, &c.source);
        EXPECT_EQ(d, c.expected) << c.name;
    }
}

// Rectangles run top, left, bottom, right, with the last two exclusive. The target spans rows
// -1..2 and columns -2..1, so destination rows 0..2 take source rows 1..3 and columns 0..1 take
// source columns 2..3.
TEST(CompositeLit, ClipMovesTheSourceStartAndOutsideDrawsNothing)
{
    const Rect sourceBounds = Frame(4, 4);
    PixWorld source(&sourceBounds);
    FillPattern(source);
    const Rect destinationBounds = Frame(3, 3, false);
    PixWorld destination(&destinationBounds);
    Fill(destination, 0);

    // Starts one row above and two columns left of the destination: the source starts at (1, 2).
    source.CompositeLit(&destination, nullptr, sourceBounds, Rect{-1, -2, 3, 2}, 255, nullptr);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(destination.PixelRow(y)[x], source.PixelRow(y + 1)[x + 2]) << y << "," << x;
        // Column 2 is the target rectangle's exclusive right edge, so it keeps its cleared value
        // although it lies inside the destination.
        EXPECT_EQ(destination.PixelRow(y)[2], 0u);
    }

    // Snapshot for two rectangles that miss the image: the first ends above row 0, the second
    // starts at column 3, one past the last column of a 3-wide image. A clip that is off by one
    // would show as a difference from it.
    PixWorld before(&destinationBounds);
    destination.CopyInto(before);
    source.CompositeLit(&destination, nullptr, sourceBounds, Rect{-5, -5, -1, 3}, 255, nullptr);
    source.CompositeLit(&destination, nullptr, sourceBounds, Rect{0, 3, 3, 7}, 255, nullptr);
    EXPECT_TRUE(SamePixels(destination, before));
}

TEST(CompositeLit, OpacityAndMaskScaleTheSourceAlpha)
{
    struct Case {
        uint16_t opacity;
        int maskAlpha;   // -1: no mask
        uint32_t expectedAlpha;
    };
    // A factor of 255 has to be skipped, not multiplied. Otherwise the first case would give 255 x
    // 201 >> 8 = 200, and the last would turn 200 into 199 and then 199 x 201 >> 8 = 156 instead
    // of 157.
    const Case cases[] = {
        {255, -1, 201}, {255, 255, 201},
        {128, -1, 100},      // 128 * 201 >> 8, remainder dropped
        {200, 128, 78},      // e = 200 * 128 >> 8 = 100; 100 * 201 >> 8
        {200, 255, 157},     // a full mask pixel leaves the opacity as it is
    };
    for (const Case& c : cases) {
        const Rect bounds = Frame(2, 1);
        PixWorld source(&bounds), destination(&bounds), mask(&bounds);
        Fill(source, Pixel(10, 20, 30, 201));
        Fill(destination, 0);   // alpha 0: the blend copies the scaled pixel
        // The no-mask case still needs a valid alpha for this fill, since -1 cast to unsigned
        // would overflow the packing. The value 0 has no effect there because a null mask is
        // passed below.
        Fill(mask, Pixel(0, 0, 0, uint32_t(c.maskAlpha < 0 ? 0 : c.maskAlpha)));
        source.CompositeLit(&destination, c.maskAlpha < 0 ? nullptr : &mask, bounds, bounds, c.opacity, nullptr);
        EXPECT_EQ(destination.PixelRow(0)[1], Pixel(10, 20, 30, c.expectedAlpha))
            << "opacity " << c.opacity << " mask " << c.maskAlpha;
    }
}

namespace {

// Writes the position it was given into R (row) and G (column).
class PositionLight : public BaseLight {
public:
    // Keeps the pixel's alpha and blue and overwrites red and green, so a test can tell shaded
    // from unshaded pixels and still see the source. Positions must lie in 0..255: a negative
    // float has no defined conversion to unsigned, and a larger one would spill into the next
    // channel.
    void ShadePixel(uint32_t* pixel, float row, float column) override
    {
        ++calls;
        *pixel = (*pixel & 0xFF0000FFu) | uint32_t(row) << 16 | uint32_t(column) << 8;
    }
    int calls = 0;
};

} // namespace

TEST(CompositeLit, LightShadesOnlyWithAFlagSetAtTheDestinationPosition)
{
    const Rect sourceBounds = Frame(2, 2);
    PixWorld source(&sourceBounds);
    Fill(source, Pixel(5, 0, 0, 255));
    const Rect destinationBounds = Frame(4, 4);
    PixWorld destination(&destinationBounds);
    Fill(destination, 0);
    PositionLight light;

    // Passing a light is not enough. With no effect flag set, ShadePixel must not run and the
    // source pixel arrives with its zero red and green intact.
    source.CompositeLit(&destination, nullptr, sourceBounds, Rect{1, 2, 3, 4}, 255, &light);
    EXPECT_EQ(light.calls, 0);
    EXPECT_EQ(destination.PixelRow(2)[3], Pixel(5, 0, 0, 255));

    // One flag is enough to turn shading on. The same light is reused, so the count of 4 below is
    // one call for each pixel of the 2 x 2 source.
    light.effectFlags[2] = 1;
    source.CompositeLit(&destination, nullptr, sourceBounds, Rect{1, 2, 3, 4}, 255, &light);
    EXPECT_EQ(light.calls, 4);
    // The position is the destination's, not the source's: source pixel (0, 0) lands at row 1,
    // column 2 and gets green 2 and red 1. Source coordinates would have left both at 0.
    EXPECT_EQ(destination.PixelRow(1)[2], Pixel(5, 2, 1, 255));
    EXPECT_EQ(destination.PixelRow(2)[3], Pixel(5, 3, 2, 255));
}

TEST(CompositeLit, NeverReadsPastASmallerSourceOrMask)
{
    // The rectangle asks for 3 x 3 but the source has 2 x 2 and the mask 3 x 1 pixels.
    std::vector<uint32_t> sourceMemory(2 * 2 + 16, 0xFFFFFFFFu);
    // Only the first four values belong to the 2 x 2 source. The 16 after them stay opaque white,
    // so a read running past the source shows up as white in the destination instead of going
    // unnoticed.
    std::fill_n(sourceMemory.begin(), 4, Pixel(9, 9, 9, 255));
    PixWorld source(2, 2, sourceMemory.data(), 0);
    const Rect bounds = Frame(3, 3);
    PixWorld destination(&bounds);
    Fill(destination, 0);
    source.CompositeLit(&destination, nullptr, Rect{0, 0, 3, 3}, bounds, 255, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(destination.PixelRow(y)[x], y < 2 && x < 2 ? Pixel(9, 9, 9, 255) : 0u) << y << "," << x;

    // The mask covers only row 0 of the 3 x 3 area. Rows it does not reach are treated as not
    // drawn rather than as unmasked, so row 1 must keep its zeros.
    const Rect maskBounds = Frame(3, 1);
    PixWorld mask(&maskBounds);
    Fill(mask, Pixel(0, 0, 0, 255));
    const Rect fullBounds = Frame(3, 3);
    PixWorld wide(&fullBounds);
    Fill(wide, Pixel(1, 1, 1, 255));
    Fill(destination, 0);
    wide.CompositeLit(&destination, &mask, fullBounds, fullBounds, 255, nullptr);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(destination.PixelRow(0)[x], Pixel(1, 1, 1, 255));
        EXPECT_EQ(destination.PixelRow(1)[x], 0u);
    }
}

// The destination starts with its own colour and alpha 7, so the result shows that the old alpha
// is replaced, not blended, and that the source colour stays out.
TEST(CopyAlpha, WritesOnlyAlpha)
{
    struct Case {
        uint32_t sourceAlpha;
        uint16_t opacity;
        bool invert;
        uint32_t expected;
    };
    // Inversion comes before the opacity: 55 becomes 200, then 200 x 128 >> 8 = 100. The other
    // order would give 255 - 27 = 228. At opacity 255 the scaling is skipped, as 200 x 255 >> 8
    // would be 199.
    const Case cases[] = {{0, 255, true, 255}, {200, 255, false, 200}, {200, 128, false, 100}, {55, 128, true, 100}};
    for (const Case& c : cases) {
        const Rect bounds = Frame(1, 1);
        PixWorld source(&bounds), destination(&bounds);
        Fill(source, Pixel(1, 2, 3, c.sourceAlpha));
        Fill(destination, Pixel(40, 50, 60, 7));
        source.CopyAlpha(&destination, bounds, bounds, c.opacity, c.invert);
        EXPECT_EQ(destination.PixelRow(0)[0], Pixel(40, 50, 60, c.expected)) << c.sourceAlpha << " " << c.opacity;
    }
}

TEST(PaintColorThroughAlpha, CentresTheMatteAndScalesTheColourAlpha)
{
    // A 2 x 2 matte on a 5 x 4 destination lands at column (5 - 2) / 2 = 1, row 1.
    const Rect matteBounds = Frame(2, 2);
    PixWorld matte(&matteBounds);
    matte.PixelRow(0)[0] = Pixel(0, 0, 0, 255);
    matte.PixelRow(0)[1] = Pixel(0, 0, 0, 128);
    matte.PixelRow(1)[0] = Pixel(0, 0, 0, 0);
    matte.PixelRow(1)[1] = Pixel(0, 0, 0, 255);
    const Rect bounds = Frame(5, 4);
    PixWorld destination(&bounds);
    Fill(destination, Pixel(0, 0, 0, 0));
    // The colour's own alpha is 200 so that the full-matte shortcut is visible: matte alpha 255
    // must leave 200, while multiplying would give 199.
    const uint32_t colour = Pixel(10, 20, 30, 200);

    matte.PaintColorThroughAlpha(&destination, nullptr, colour);
    EXPECT_EQ(destination.PixelRow(1)[1], colour);
    EXPECT_EQ(destination.PixelRow(1)[2], Pixel(10, 20, 30, 100));   // 200 * 128 >> 8
    EXPECT_EQ(destination.PixelRow(2)[1], 0u);
    EXPECT_EQ(destination.PixelRow(2)[2], colour);
    // Positions above and to the right of the centred matte are not painted. Together with the
    // pixel under matte alpha 0 they check that the destination is left alone there.
    EXPECT_EQ(destination.PixelRow(0)[1], 0u);
    EXPECT_EQ(destination.PixelRow(1)[3], 0u);

    // With a mask: e = mask A x matte A >> 8, so 128 x 255 >> 8 = 127 and 200 x 127 >> 8 = 99.
    PixWorld mask(&bounds);
    // With a mask the product is shifted even when the matte alpha is 255, unlike CompositeLit,
    // where a full mask pixel changes nothing. Over a destination of alpha 0 the blend copies the
    // scaled colour, so its alpha can be read directly.
    Fill(mask, Pixel(0, 0, 0, 128));
    Fill(destination, 0);
    matte.PaintColorThroughAlpha(&destination, &mask, colour);
    EXPECT_EQ(destination.PixelRow(1)[1], Pixel(10, 20, 30, 99));
}

TEST(PaintColorThroughAlpha, LargerMatteIsCutToTheDestination)
{
    // A 4 x 4 matte on 2 x 2 is placed at (-1, -1): matte pixel (1, 1) lands on (0, 0).
    const Rect matteBounds = Frame(4, 4);
    PixWorld matte(&matteBounds);
    // Each alpha is ten times the pixel's index, at most 150, so it identifies the matte pixel
    // used. Pixel (1, 1) has index 5 and alpha 50, which gives 255 x 50 >> 8 = 49.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            matte.PixelRow(y)[x] = Pixel(0, 0, 0, uint32_t(y * 4 + x) * 10);
    const Rect bounds = Frame(2, 2);
    PixWorld destination(&bounds);
    Fill(destination, 0);
    matte.PaintColorThroughAlpha(&destination, nullptr, Pixel(1, 1, 1, 255));
    // Matte alphas 50, 60, 90, 100 scale the colour's 255: 255 x e >> 8.
    EXPECT_EQ(destination.PixelRow(0)[0], Pixel(1, 1, 1, 49));
    EXPECT_EQ(destination.PixelRow(0)[1], Pixel(1, 1, 1, 59));
    EXPECT_EQ(destination.PixelRow(1)[0], Pixel(1, 1, 1, 89));
    EXPECT_EQ(destination.PixelRow(1)[1], Pixel(1, 1, 1, 99));
}

TEST(MaskWithAlphaBitmap, SplitsTheImageByTheMap)
{
    // A negative height means the rows are stored in reverse order. Both signs describe the same
    // picture, so one set of expected values serves for both runs.
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        const Rect bounds = Frame(3, 2);
        PixWorld image(&bounds);
        Fill(image, Pixel(1, 2, 3, 255));
        image.PixelRow(1)[2] = Pixel(1, 2, 3, 100);
        // Picture row 0 covers 255, 0, 128; row 1 covers 0, 0, 128.
        uint8_t picture[2][4] = {{255, 0, 128, 0xEE}, {0, 0, 128, 0xEE}};
        // Rows are 4 bytes apart but only 3 wide. The 0xEE in the fourth byte is padding, and it
        // would disturb the expected alphas if the row step or width were taken wrongly.
        uint8_t memory[2][4];
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                memory[sign > 0 ? y : 1 - y][x] = picture[y][x];
        // The pointer is the lowest address for either sign. With height -2, picture row 0 is
        // found in the second row of memory.
        const AlphaBitmap map = {3, 2 * sign, 4, &memory[0][0]};
        PixWorld rest;   // no pixels yet: it is given the image's bounds

        ASSERT_TRUE(image.MaskWithAlphaBitmap(&map, &rest));
        // The image keeps the covered share and the rest gets 255 minus the coverage. At the ends
        // the pixel goes over whole: full coverage leaves the rest at 0, while zero coverage
        // clears only the image's alpha and keeps its colour.
        EXPECT_EQ(image.PixelRow(0)[0], Pixel(1, 2, 3, 255));
        EXPECT_EQ(rest.PixelRow(0)[0], 0u);
        EXPECT_EQ(image.PixelRow(0)[1], Pixel(1, 2, 3, 0));
        EXPECT_EQ(rest.PixelRow(0)[1], Pixel(1, 2, 3, 255));
        // Both shares drop their remainder, so the two parts can add up to less than the original:
        // 127 + 126 = 253 of 255 here, and 50 + 49 = 99 of 100 below.
        EXPECT_EQ(image.PixelRow(0)[2], Pixel(1, 2, 3, 127));   // 128 x 255 >> 8
        EXPECT_EQ(rest.PixelRow(0)[2], Pixel(1, 2, 3, 126));    // 127 x 255 >> 8
        EXPECT_EQ(image.PixelRow(1)[2], Pixel(1, 2, 3, 50));    // 128 x 100 >> 8
        EXPECT_EQ(rest.PixelRow(1)[2], Pixel(1, 2, 3, 49));     // 127 x 100 >> 8
    }
}

TEST(MaskWithAlphaBitmap, SizeMismatchChangesNothing)
{
    const Rect bounds = Frame(3, 2);
    PixWorld image(&bounds);
    Fill(image, Pixel(1, 2, 3, 255));
    // Zero coverage throughout: if a rejected map were applied after all, the image's alpha would
    // fall from 255 to 0 and the check at the end would catch it.
    uint8_t memory[12] = {};
    const Rect other = Frame(2, 2);
    PixWorld smallRest(&other);
    Fill(smallRest, 5);
    const AlphaBitmap tooWide = {4, 2, 4, memory};
    // Height is compared by magnitude, so -1 counts as one row against the image's two. The
    // remaining calls fail because the rest image already has another size, or because the image
    // itself has no pixels.
    const AlphaBitmap tooLow = {3, -1, 4, memory};
    const AlphaBitmap fits = {3, 2, 4, memory};
    PixWorld rest;
    EXPECT_FALSE(image.MaskWithAlphaBitmap(&tooWide, &rest));
    EXPECT_FALSE(image.MaskWithAlphaBitmap(&tooLow, &rest));
    EXPECT_FALSE(image.MaskWithAlphaBitmap(&fits, &smallRest));
    PixWorld empty;
    EXPECT_FALSE(empty.MaskWithAlphaBitmap(&fits, &rest));
    EXPECT_EQ(image.PixelRow(1)[2], Pixel(1, 2, 3, 255));
    EXPECT_EQ(smallRest.PixelRow(0)[0], 5u);
}

TEST(CompositeBehind, Cases)
{
    struct Case {
        const char* name;
        uint32_t here, behind, expected;
    };
    // Colour and alpha follow different rules in the case of two 200s. The colour weights are 200
    // and 42, so blue is (200 x 100 + 42 x 200) / 242 = 117, whereas the alphas are simply added
    // and capped at 255. BlendPixelOver would end with 200 + 42 = 242.
    const Case cases[] = {
        {"opaque behind empty", Pixel(9, 9, 9, 0), Pixel(1, 2, 3, 255), Pixel(1, 2, 3, 255)},
        {"anything behind opaque", Pixel(9, 8, 7, 255), Pixel(1, 2, 3, 200), Pixel(9, 8, 7, 255)},
        {"empty behind", Pixel(9, 8, 7, 60), Pixel(1, 2, 3, 0), Pixel(9, 8, 7, 60)},
        // Opaque behind half: new + ((old - new) * 128 >> 8); -255 * 128 >> 8 floors to -128.
        {"opaque behind half", Pixel(0, 255, 10, 128), Pixel(255, 0, 10, 255), Pixel(127, 127, 10, 255)},
        // Both 200: l = 55 * 200 >> 8 = 42; (200 old + 42 new) / 242; alpha min(255, 400).
        {"two of 200", Pixel(100, 0, 255, 200), Pixel(200, 255, 0, 200), Pixel(117, 44, 210, 255)},
        {"alpha adds", Pixel(100, 100, 100, 0), Pixel(1, 2, 3, 40), Pixel(1, 2, 3, 40)},
    };
    for (const Case& c : cases) {
        const Rect bounds = Frame(2, 1);
        PixWorld here(&bounds), behind(&bounds);
        Fill(here, c.here);
        Fill(behind, c.behind);
        here.CompositeBehind(&behind);
        EXPECT_EQ(here.PixelRow(0)[1], c.expected) << c.name;
    }
}

TEST(FramePolygon, SamePixelsAsDrawingTheFourEdges)
{
    // Corners lose their fraction toward zero, not downward: 1.9 becomes 1 and -0.7 becomes 0. The
    // third quad's first two corners coincide, giving an edge of zero length.
    const FloatPoint quads[][4] = {
        {{1.9f, 1.2f}, {2.0f, 8.7f}, {6.5f, 7.0f}, {5.0f, 0.0f}},
        {{-3.0f, -4.0f}, {2.0f, 14.0f}, {12.0f, 3.0f}, {4.0f, -6.0f}},      // corners outside
        {{-0.7f, 3.0f}, {-0.7f, 3.0f}, {9.9f, -0.9f}, {20.0f, 20.0f}},      // repeated and clipped corners
    };
    for (const auto& quad : quads) {
        const Rect bounds = Frame(10, 8);
        PixWorld framed(&bounds), drawn(&bounds);
        Fill(framed, 0);
        Fill(drawn, 0);
        framed.FramePolygon(quad, 0xFFFFFFFFu);
        for (int i = 0; i < 4; ++i) {
            const FloatPoint& a = quad[i];
            // The index wraps so that the last corner joins the first. Without it the closing edge
            // would be missing from the comparison image.
            const FloatPoint& b = quad[(i + 1) % 4];
            drawn.DrawLine(Point{int16_t(a.v), int16_t(a.h)}, Point{int16_t(b.v), int16_t(b.h)}, 0xFFFFFFFFu);
        }
        EXPECT_TRUE(SamePixels(framed, drawn)) << quad[0].v << "," << quad[0].h;
    }
    // Many edges of every slope, mostly crossing the border.
    uint32_t seed = 12345;
    auto next = [&seed](int span) {
        // A fixed seed makes every run draw the same quads. The value comes from the upper bits,
        // as the low bits of such a generator repeat quickly, and a span of 60 yields -20..39
        // around a 10 x 8 image.
        seed = seed * 1103515245u + 12345u;
        return float(int((seed >> 16) % uint32_t(span)) - span / 3);
    };
    for (int n = 0; n < 300; ++n) {
        FloatPoint quad[4];
        for (FloatPoint& p : quad)
            p = {next(60), next(60)};
        const Rect bounds = Frame(10, 8);
        PixWorld framed(&bounds), drawn(&bounds);
        Fill(framed, 0);
        Fill(drawn, 0);
        framed.FramePolygon(quad, 1);
        for (int i = 0; i < 4; ++i) {
            const FloatPoint& a = quad[i];
            const FloatPoint& b = quad[(i + 1) % 4];
            drawn.DrawLine(Point{int16_t(a.v), int16_t(a.h)}, Point{int16_t(b.v), int16_t(b.h)}, 1);
        }
        // Stops at the first differing quad, since later ones would only bury its number in
        // repeated failures.
        ASSERT_TRUE(SamePixels(framed, drawn)) << "quad " << n;
    }
}

TEST(FramePolygon, FarCornersDrawOnlyWhatCrossesTheWorld)
{
    // A walk along these edges would take billions of steps; only the visible part is drawn.
    const Rect bounds = Frame(6, 4);
    PixWorld world(&bounds);
    Fill(world, 0);
    // Two edges run along row 2 in opposite directions and the other two have zero length. The
    // coordinates do not fit the 16-bit points DrawLine takes, so the expected row is spelled out
    // instead of being drawn for comparison.
    const FloatPoint quad[4] = {{2.0f, -3.0e9f}, {2.0f, 3.0e9f}, {2.0f, 3.0e9f}, {2.0f, -3.0e9f}};
    // The value 7 has alpha 0 and still has to appear unchanged, so the outline stores the colour
    // as given and does not blend it.
    world.FramePolygon(quad, 7);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(world.PixelRow(y)[x], y == 2 ? 7u : 0u) << y << "," << x;
}

namespace {

// Stand-ins for the scanner, the distorter and the matte edge filter, recording what they got.
struct Recorded {
    int fills = 0, distorts = 0, edges = 0;
    PixWorld* destination = nullptr;
    // Starts at 1, and colourMode below at 9, because the tests expect 0 for both. A fake that
    // never ran cannot then pass for one that received zeros.
    uint32_t destinationAlphaAtStart = 1;
    const PixWorld* source = nullptr;
    FloatPoint sourceQuad[4] = {};
    FloatPoint destinationQuad[4] = {};
    int16_t count = 0, opacity = 0, alphaMode = 0, alphaOnly = 0, quality = 0;
    uint32_t colour = 0, fillColour = 0;
    bool useFillColour = false;
    PixWorld* mask = nullptr;
    BaseLight* light = nullptr;
    uint8_t colourMode = 9;
    int radiusX = 0, radiusY = 0;
    bool fieldRendering = false;
};
// The services are plain functions without a context argument, so what they record has to live in
// a global. The fixture clears it before each test. The recorded destination may be a temporary
// matte, so tests compare that pointer but do not read through it afterwards.
Recorded gRecorded;

// Paints the colour's alpha over rows 1..2, columns 1..3 of the matte.
void PaintBlock(PixWorld* matte, uint32_t colour)
{
    // Covers the pixels inside kQuad with its bottom and right edges left out. The matte must be
    // at least 3 rows by 4 columns, as there is no bounds check.
    for (int y = 1; y <= 2; ++y)
        for (int x = 1; x <= 3; ++x)
            matte->PixelRow(y)[x] = colour;
}

// Records opacity and mask but does not apply them. Any effect they have on the final pixels must
// therefore come from the painter under test.
void FakeFill(Host*, PixWorld* destination, const FloatPoint* points, int16_t count, uint32_t colour,
              int16_t opacity, PixWorld* mask, uint8_t colourMode)
{
    ++gRecorded.fills;
    gRecorded.destination = destination;
    gRecorded.destinationAlphaAtStart = destination->PixelRow(0)[0] >> 24;
    gRecorded.destinationQuad[0] = points[0];
    gRecorded.count = count;
    gRecorded.colour = colour;
    gRecorded.opacity = opacity;
    gRecorded.mask = mask;
    gRecorded.colourMode = colourMode;
    PaintBlock(destination, colour);
}

// Paints the fill colour even when useFillColour is false, so after StretchFrom the target's
// pixels say nothing about the source. The tests rely on the recorded arguments there.
void FakeDistort(Host*, const PixWorld* source, const FloatPoint* sourceQuad, const FloatPoint* destinationQuad,
                 PixWorld* destination, int16_t opacity, int16_t alphaMode, int16_t alphaOnly, bool useFillColour,
                 uint32_t fillColour, PixWorld* mask, BaseLight* light, int16_t quality)
{
    ++gRecorded.distorts;
    gRecorded.source = source;
    for (int i = 0; i < 4; ++i) {
        gRecorded.sourceQuad[i] = sourceQuad[i];
        gRecorded.destinationQuad[i] = destinationQuad[i];
    }
    gRecorded.destination = destination;
    gRecorded.destinationAlphaAtStart = destination->PixelRow(0)[0] >> 24;
    gRecorded.opacity = opacity;
    gRecorded.alphaMode = alphaMode;
    gRecorded.alphaOnly = alphaOnly;
    gRecorded.useFillColour = useFillColour;
    gRecorded.fillColour = fillColour;
    gRecorded.mask = mask;
    gRecorded.light = light;
    gRecorded.quality = quality;
    PaintBlock(destination, fillColour);
}

// Halves every matte alpha, so the test sees the softened matte being used.
void FakeEdge(PixWorld* matte, int radiusX, int radiusY, bool fieldRendering)
{
    ++gRecorded.edges;
    gRecorded.radiusX = radiusX;
    gRecorded.radiusY = radiusY;
    gRecorded.fieldRendering = fieldRendering;
    for (int y = 0; y < matte->Height(); ++y)
        for (int x = 0; x < matte->Width(); ++x) {
            uint32_t& p = matte->PixelRow(y)[x];
            // Shifting by 25 and back by 24 halves the alpha and drops the remainder, so 255
            // becomes 127. The colour bits stay as they are.
            p = (p & 0x00FFFFFFu) | ((p >> 25) << 24);
        }
}

class PolygonPainting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saving must come before the fakes are installed, or TearDown would put the fakes back
        // and later tests in the same process would run with them.
        saved = GetPolygonServices();
        gRecorded = Recorded();
        SetPolygonServices(PolygonServices{FakeFill, FakeDistort, FakeEdge});
    }
    void TearDown() override { SetPolygonServices(saved); }

    PolygonServices saved;
    TestHost host;
};

// Corners go round from the top left, row before column: rows 1 to 3, columns 1 to 4. Filling
// leaves out the far edges, but the outline drawn by DrawPolygon includes them.
const FloatPoint kQuad[4] = {{1.0f, 1.0f}, {1.0f, 4.0f}, {3.0f, 4.0f}, {3.0f, 1.0f}};

} // namespace

TEST_F(PolygonPainting, SoftPolygonWithoutSoftnessIsHardEdged)
{
    const Rect bounds = Frame(5, 4);
    PixWorld target(&bounds);
    Fill(target, Pixel(0, 0, 0, 255));
    const uint32_t colour = Pixel(200, 100, 50, 255);
    target.PaintSoftPolygon(&host, kQuad, 4, colour, 255, 0.0f, nullptr);

    EXPECT_EQ(gRecorded.fills, 1);
    // Softness 0 has to skip the filter altogether. FakeEdge would halve the matte to 127, and the
    // block would no longer come out as the plain colour.
    EXPECT_EQ(gRecorded.edges, 0);
    EXPECT_NE(gRecorded.destination, &target);   // painted into a cleared temporary matte
    EXPECT_EQ(gRecorded.destinationAlphaAtStart, 0u);
    EXPECT_EQ(gRecorded.count, 4);
    EXPECT_EQ(gRecorded.colourMode, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool inside = y >= 1 && y <= 2 && x >= 1 && x <= 3;
            EXPECT_EQ(target.PixelRow(y)[x], inside ? colour : Pixel(0, 0, 0, 255)) << y << "," << x;
        }
}

TEST_F(PolygonPainting, SoftnessGoesToTheEdgeFilterIn24Point8)
{
    const Rect bounds = Frame(5, 4);
    PixWorld target(&bounds);
    Fill(target, Pixel(0, 0, 0, 255));
    PixWorld mask(&bounds);
    Fill(mask, Pixel(0, 0, 0, 255));
    host.fieldRendering = true;
    target.PaintSoftPolygon(&host, kQuad, 4, Pixel(200, 100, 0, 255), 128, 1.5f, &mask);

    EXPECT_EQ(gRecorded.edges, 1);
    EXPECT_EQ(gRecorded.radiusX, 384);   // trunc(1.5 x 65536) >> 8
    EXPECT_EQ(gRecorded.radiusY, 384);
    EXPECT_TRUE(gRecorded.fieldRendering);
    // Opacity is left to the fill and must not be applied again when the matte is laid down. The
    // fake ignores it, so the pixel checked below carries no trace of 128.
    EXPECT_EQ(gRecorded.opacity, 128);
    // The mask goes to the fill and is used again when painting through the matte. Without that
    // second use e would stay 127, giving a colour alpha of 126 and a blue of 98 instead of 97.
    EXPECT_EQ(gRecorded.mask, &mask);
    // The softened matte's 127 through the mask's 255: e = 255 x 127 >> 8 = 126, colour alpha
    // 255 x 126 >> 8 = 125, over black: 200 x 125 >> 8 = 97 and 100 x 125 >> 8 = 48.
    EXPECT_EQ(target.PixelRow(1)[1], Pixel(97, 48, 0, 255));
    EXPECT_EQ(target.PixelRow(0)[0], Pixel(0, 0, 0, 255));
}

TEST_F(PolygonPainting, MapSoftPolygonMapsTheSourceAlphaInTheColour)
{
    const Rect bounds = Frame(5, 4);
    PixWorld target(&bounds), source(&bounds);
    Fill(target, Pixel(0, 0, 0, 255));
    const uint32_t colour = Pixel(10, 20, 30, 255);
    target.MapSoftPolygon(&host, &source, kQuad, kQuad, colour, 200, 0.0f, nullptr, 2);

    EXPECT_EQ(gRecorded.distorts, 1);
    EXPECT_EQ(gRecorded.source, &source);
    EXPECT_NE(gRecorded.destination, &target);
    EXPECT_EQ(gRecorded.destinationAlphaAtStart, 0u);
    // As with the soft fill, opacity is only handed on. The fake does not apply it, so the target
    // must show the full colour. Alpha mode 1 and the fill colour are chosen by MapSoftPolygon,
    // not by the caller.
    EXPECT_EQ(gRecorded.opacity, 200);
    EXPECT_EQ(gRecorded.alphaMode, 1);
    EXPECT_EQ(gRecorded.alphaOnly, 0);
    EXPECT_TRUE(gRecorded.useFillColour);
    EXPECT_EQ(gRecorded.fillColour, colour);
    EXPECT_EQ(gRecorded.light, nullptr);
    EXPECT_EQ(gRecorded.quality, 2);
    EXPECT_EQ(target.PixelRow(2)[3], colour);
    EXPECT_EQ(target.PixelRow(3)[3], Pixel(0, 0, 0, 255));
}

TEST_F(PolygonPainting, DrawPolygonByKind)
{
    const Rect bounds = Frame(5, 4);
    PixWorld target(&bounds), source(&bounds);
    Fill(target, 0);
    PositionLight light;

    // The last argument selects the kind of drawing: 3 draws nothing, 0 draws an outline without
    // calling the distorter, and 1 distorts. The record is not reset between the calls, so the
    // counts run on.
    target.DrawPolygon(&host, &source, kQuad, kQuad, 255, 0, 0, false, 0, nullptr, &light, 3);
    EXPECT_EQ(gRecorded.distorts, 0);
    EXPECT_EQ(target.PixelRow(1)[1], 0u);

    target.DrawPolygon(&host, &source, kQuad, kQuad, 255, 0, 0, false, 0, nullptr, &light, 0);
    EXPECT_EQ(gRecorded.distorts, 0);
    EXPECT_EQ(target.PixelRow(1)[1], 0xFFFFFFFFu);   // outline in opaque white
    // Column 4 is the quad's right edge, one past the filled block, so only the outline can have
    // set it. The zero at row 2, column 2 shows that the inside stays empty.
    EXPECT_EQ(target.PixelRow(2)[4], 0xFFFFFFFFu);
    EXPECT_EQ(target.PixelRow(2)[2], 0u);

    // Opacity, the two alpha settings and the colour all differ, so swapped arguments would be
    // noticed. The distorter gets the target itself here, with no matte in between.
    target.DrawPolygon(&host, &source, kQuad, kQuad, 99, 4, 5, true, 0x12345678u, &source, &light, 1);
    EXPECT_EQ(gRecorded.distorts, 1);
    EXPECT_EQ(gRecorded.destination, &target);
    EXPECT_EQ(gRecorded.opacity, 99);
    EXPECT_EQ(gRecorded.alphaMode, 4);
    EXPECT_EQ(gRecorded.alphaOnly, 5);
    EXPECT_EQ(gRecorded.fillColour, 0x12345678u);
    EXPECT_EQ(gRecorded.mask, &source);
    EXPECT_EQ(gRecorded.light, &light);
    EXPECT_EQ(gRecorded.quality, 1);
}

TEST_F(PolygonPainting, StretchFromMapsBoundsCornerToCorner)
{
    // These bounds do not start at (0, 0), which shows that the corners come from the bounds
    // themselves and not from the width and height: rows 10 to 30 and columns 20 to 60.
    const Rect sourceBounds = {10, 20, 30, 60};
    PixWorld source(&sourceBounds);
    const Rect bounds = Frame(5, 4);
    PixWorld target(&bounds);
    // StretchFrom has no quality argument. It takes the value from the host, and the last check
    // below expects this 1 to reach the distorter.
    host.renderQuality = 1;
    target.StretchFrom(&host, &source);

    // Stops here if the distorter did not run exactly once, because the recorded quads would then
    // be only the zeros from the reset.
    ASSERT_EQ(gRecorded.distorts, 1);
    const float sourceCorners[4][2] = {{10, 20}, {10, 60}, {30, 60}, {30, 20}};
    const float targetCorners[4][2] = {{0, 0}, {0, 5}, {4, 5}, {4, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(gRecorded.sourceQuad[i].v, sourceCorners[i][0]);
        EXPECT_EQ(gRecorded.sourceQuad[i].h, sourceCorners[i][1]);
        EXPECT_EQ(gRecorded.destinationQuad[i].v, targetCorners[i][0]);
        EXPECT_EQ(gRecorded.destinationQuad[i].h, targetCorners[i][1]);
    }
    EXPECT_EQ(gRecorded.destination, &target);
    EXPECT_EQ(gRecorded.opacity, 255);
    EXPECT_EQ(gRecorded.alphaMode, 3);
    EXPECT_EQ(gRecorded.alphaOnly, 0);
    EXPECT_FALSE(gRecorded.useFillColour);
    EXPECT_EQ(gRecorded.fillColour, Pixel(0, 0, 0, 255));
    EXPECT_EQ(gRecorded.mask, nullptr);
    EXPECT_EQ(gRecorded.light, nullptr);
    EXPECT_EQ(gRecorded.quality, 1);
}

TEST_F(PolygonPainting, WithoutServicesThePaintersDrawNothing)
{
    // Each painter has to test its service pointer before calling it. The softness of 2 makes the
    // edge filter wanted too, so a null filter is part of what is exercised.
    SetPolygonServices(PolygonServices{nullptr, nullptr, nullptr});
    const Rect bounds = Frame(5, 4);
    PixWorld target(&bounds), source(&bounds);
    Fill(target, Pixel(1, 2, 3, 255));
    target.PaintSoftPolygon(&host, kQuad, 4, Pixel(200, 0, 0, 255), 255, 2.0f, nullptr);
    target.MapSoftPolygon(&host, &source, kQuad, kQuad, Pixel(200, 0, 0, 255), 255, 2.0f, nullptr, 1);
    target.StretchFrom(&host, &source);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(target.PixelRow(y)[x], Pixel(1, 2, 3, 255));
}

namespace {

// The paint through a matte as it was first written: one pixel at a time, each the colour at the
// matte's (and mask's) share of its alpha, laid over the destination. Matte, mask and destination
// of one size here.
void SlowPaintColorThroughAlpha(const PixWorld& matte, PixWorld& destination, const PixWorld* mask, uint32_t colour)
{
    const int32_t colourAlpha = int32_t(colour >> 24);
    for (int y = 0; y < destination.Height(); ++y) {
        for (int x = 0; x < destination.Width(); ++x) {
            int32_t e = int32_t(matte.PixelRow(y)[x] >> 24);
            // Shifts even for a full mask: 255 x 255 >> 8 = 254, so a full matte under a full mask
            // still takes the scaling below, and a colour alpha of 255 ends as 255 x 254 >> 8 =
            // 253.
            if (mask != nullptr)
                e = (int32_t(mask->PixelRow(y)[x] >> 24) * e) >> 8;
            uint32_t p = colour;
            // Only an unmasked matte pixel of 255 gets past this test, leaving the colour's alpha
            // exact. Scaling would cost one step, for example 200 x 255 >> 8 = 199.
            if (e != 255)
                p = (p & 0x00FFFFFFu) | (uint32_t((colourAlpha * e) >> 8) & 255u) << 24;
            BlendPixelOver(destination.PixelRow(y) + x, &p);
        }
    }
}

}  // namespace

// Random mattes (mostly clear, mostly full, or anything), masks, colours and destinations of every
// alpha, widths that leave a tail past the groups of four: the same bytes as the slow copy.
TEST(PaintColorThroughAlpha, EqualsTheSlowPaintOverRandomImages)
{
    uint32_t seed = 20261215u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    // Clear and full pixels are made frequent on purpose, because random alphas alone would seldom
    // put several of them side by side. Kind 0 is mostly 0, kind 1 mostly 255, and kind 2 mixes
    // both ends with values in between.
    auto alpha = [&next](int kind) -> uint32_t {
        const uint32_t r = next();
        if (kind == 0)
            return r % 4 == 0 ? r % 256 : 0;
        if (kind == 1)
            return r % 4 == 0 ? r % 256 : 255;
        return r % 3 == 0 ? (r % 2 == 0 ? 0 : 255) : r % 256;
    };
    // Widths 1 and 3 have no full group of four, 4 and 300 have no tail, and 7, 13 and 517 leave
    // tails of 3, 1 and 1.
    const int widths[] = {1, 3, 4, 7, 13, 300, 517};
    // Seven widths and three kinds of matte pair up in 21 different ways, so 42 rounds meet each
    // pair twice. The second meeting is 21 rounds later and of the other parity, so each pair is
    // run once with an opaque colour and once with a random alpha.
    for (int round = 0; round < 42; ++round) {
        const int width = widths[round % 7];
        const int height = 1 + int(next() % 9);
        const Rect bounds = Frame(width, height);
        PixWorld matte(&bounds), mask(&bounds), destination(&bounds), expected(&bounds);
        const int kind = round % 3;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                matte.PixelRow(y)[x] = alpha(kind) << 24 | (next() & 0x00FFFFFFu);
                mask.PixelRow(y)[x] = alpha(2) << 24 | (next() & 0x00FFFFFFu);
                destination.PixelRow(y)[x] = alpha(2) << 24 | (next() & 0x00FFFFFFu);
                // Both paints must start from identical pixels, so this copies the destination
                // instead of drawing new random values.
                expected.PixelRow(y)[x] = destination.PixelRow(y)[x];
            }
        }
        const uint32_t colour = (round % 2 == 0 ? 255u : alpha(2)) << 24 | (next() & 0x00FFFFFFu);
        PixWorld* m = round % 4 < 2 ? &mask : nullptr;
        SlowPaintColorThroughAlpha(matte, expected, m, colour);
        matte.PaintColorThroughAlpha(&destination, m, colour);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(expected.PixelRow(y)[x], destination.PixelRow(y)[x])
                    << "round " << round << " at " << x << "," << y;
    }
}
