/*
 * Pins the matte blur to numbers worked by hand: an alpha becomes the truncated weighted average
 * of its neighbours, in a window cut off at the image border, while the colour bytes stay as they
 * were. Radii are in 256ths of a pixel, one along rows and one down columns. Single lines are
 * built from alphas, filtered on one axis and read back with a colour check; larger worlds then
 * cover uniform mattes, the field flag and images with nothing to filter.
 */
#include "imaging/FilterMatteEdge.h"
#include "imaging/PixWorld.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

struct World {
    // Height goes before width in the Rect. The bounds member is declared ahead of image because
    // image's constructor is handed its address.
    World(int width, int height) : bounds{0, 0, int16_t(height), int16_t(width)}, image(&bounds) {}
    Rect bounds;
    PixWorld image;
};

// Colour bytes differ per pixel so that any write to them shows.
uint32_t ColourAt(int y, int x)
{
    // The top byte stays 0, so callers can OR an alpha in.
    return uint32_t((x * 7 + 1) & 255) | uint32_t((y * 13 + 2) & 255) << 8 | uint32_t((x + y) & 255) << 16;
}

// A world holding one line of alphas, along a row or down a column.
struct LineWorld : World {
    // The base is sized from the parameter, as the member is not set yet; it is set before the
    // body runs, where Row and Column read it.
    LineWorld(const std::vector<uint8_t>& alphas, bool alongRow)
        : World(alongRow ? int(alphas.size()) : 1, alongRow ? 1 : int(alphas.size())), alongRow(alongRow)
    {
        for (size_t i = 0; i < alphas.size(); ++i)
            Pixel(int(i)) = ColourAt(Row(int(i)), Column(int(i))) | uint32_t(alphas[i]) << 24;
    }
    int Row(int i) const { return alongRow ? 0 : i; }
    int Column(int i) const { return alongRow ? i : 0; }
    uint32_t& Pixel(int i) { return image.PixelRow(Row(i))[Column(i)]; }
    std::vector<int> Alphas()
    {
        std::vector<int> out;
        const int n = alongRow ? image.Width() : image.Height();
        for (int i = 0; i < n; ++i) {
            out.push_back(int(Pixel(i) >> 24));
            // Checked here so that each reading of the alphas also proves the colours unchanged.
            EXPECT_EQ(ColourAt(Row(i), Column(i)), Pixel(i) & 0x00FFFFFFu) << i;
        }
        return out;
    }
    bool alongRow;
};

// Filters one line with the radius on its own axis and 0 on the other.
std::vector<int> FilterAlong(const std::vector<uint8_t>& alphas, int32_t radius, bool alongRow)
{
    LineWorld line(alphas, alongRow);
    FilterMatteEdge(line.image, alongRow ? radius : 0, alongRow ? 0 : radius, false);
    return line.Alphas();
}

TEST(FilterMatteEdge, WorkedLinesInBothPasses)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> in;
        int32_t radius;
        std::vector<int> out;
    };
    std::vector<uint8_t> lastOnly(24, 0);
    lastOnly[23] = 255;
    std::vector<int> lastOnlyOut(24, 0);
    // n = 2, a = 128: 255 x 128 / 1024, 255 x 256 / 896, 255 x 256 / 640.
    lastOnlyOut[21] = 31;
    // At radius 1.5 the window is five pixels weighing 128, 256, 256, 256, 128, or 1024 in all.
    // Centred on pixel 22 it loses one end pixel (896 left), on pixel 23 an end and a full one
    // (640 left).
    lastOnlyOut[22] = 72;
    lastOnlyOut[23] = 102;
    std::vector<int> lastOnlyWhole(24, 0);
    // r = 2: the last three windows hold the 255 and are clipped at the end: 255/5, 255/4, 255/3.
    lastOnlyWhole[21] = 51;
    lastOnlyWhole[22] = 63;
    lastOnlyWhole[23] = 85;
    // In the fractional short line, radius 2.5 gives pixel 3 the weights 128, 256, 256, 256 over
    // pixels 0 to 3: 255 x 128 / 896 = 36.
    const std::vector<Case> cases = {
        {"radius 0 copies", {0, 10, 200, 255, 3}, 0, {0, 10, 200, 255, 3}},
        {"half a pixel", {0, 0, 0, 255, 0, 0, 0, 0}, 128, {0, 0, 63, 127, 63, 0, 0, 0}},
        {"one pixel", {0, 0, 0, 255, 0, 0, 0, 0}, 256, {0, 0, 85, 85, 85, 0, 0, 0}},
        {"first pixel, clipped at the start", {255, 0, 0, 0, 0, 0, 0, 0}, 256, {127, 85, 0, 0, 0, 0, 0, 0}},
        {"fractional, last pixel", lastOnly, 384, lastOnlyOut},
        {"whole, last pixel", lastOnly, 512, lastOnlyWhole},
        // Windows longer than the line are clipped at both ends.
        {"whole, short line", {255, 0, 0, 0, 0}, 2560, {51, 51, 51, 51, 51}},
        {"fractional, short line", {255, 0, 0, 0}, 640, {72, 63, 63, 36}},
        {"one pixel line", {77}, 1000, {77}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.out, FilterAlong(c.in, c.radius, true)) << c.what << " (row)";
        EXPECT_EQ(c.out, FilterAlong(c.in, c.radius, false)) << c.what << " (column)";
    }
}

TEST(FilterMatteEdge, UniformMattesStayAndTheFieldFlagChangesNothing)
{
    // The radii sit on and beside whole pixels, and 5000 (about 19.5 pixels) outreaches both sides
    // of the 13 x 9 world. An average that lost a fraction would turn 255 into 254.
    for (int32_t radius : {0, 1, 128, 255, 256, 257, 300, 1024, 1025, 5000}) {
        for (uint32_t alpha : {0u, 255u}) {
            World w(13, 9);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 13; ++x)
                    w.image.PixelRow(y)[x] = ColourAt(y, x) | alpha << 24;
            FilterMatteEdge(w.image, radius, radius, true);
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 13; ++x)
                    ASSERT_EQ(ColourAt(y, x) | alpha << 24, w.image.PixelRow(y)[x])
                        << "radius " << radius << " alpha " << alpha << " at " << y << ", " << x;
        }
    }

    // A varied matte: the same result with the flag set or not, and separable by axis.
    auto matte = [](World& w) {
        for (int y = 0; y < w.image.Height(); ++y)
            for (int x = 0; x < w.image.Width(); ++x)
                w.image.PixelRow(y)[x] = ColourAt(y, x) | uint32_t((x * 37 + y * 91) % 256) << 24;
    };
    World plain(17, 11);
    World fields(17, 11);
    matte(plain);
    matte(fields);
    // Both radii have a fractional part and differ, so swapped axes or a field-dependent pass
    // would not go unnoticed by symmetry.
    FilterMatteEdge(plain.image, 300, 700, false);
    FilterMatteEdge(fields.image, 300, 700, true);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 17; ++x)
            EXPECT_EQ(plain.image.PixelRow(y)[x], fields.image.PixelRow(y)[x]);
}

TEST(FilterMatteEdge, EmptyOrMissingImagesAreLeftAlone)
{
    // No columns but five rows; these first calls have no result to compare and need only return.
    World empty(0, 5);
    FilterMatteEdge(empty.image, 512, 512, false);
    PixWorld none;
    FilterMatteEdge(none, 512, 512, false);
    FilterMatteEdgeOf(nullptr, 512, 512, false);

    // The seam entry filters what it is given.
    LineWorld line({0, 0, 0, 255, 0, 0, 0, 0}, true);
    FilterMatteEdgeOf(&line.image, 256, 0, false);
    EXPECT_EQ((std::vector<int>{0, 0, 85, 85, 85, 0, 0, 0}), line.Alphas());
}

}  // namespace
