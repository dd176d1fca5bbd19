/*
 * Checks how PixelChooser turns a settings record and a PixWorld into a per-pixel choice, given as
 * a mask entry of 0 or 1 and a weight from 0 to 256. A table of hand-worked cases drives
 * RowWeights and RowMask; later tests cover the fields derived at construction, the affected
 * bounds, the mixing of unfiltered with filtered pixels and the corner weights. Row results land
 * in the chooser's own mask and weights buffers, so the row call has to come before its entries
 * are read.
 */
#include "imaging/PixelChooser.h"

#include "imaging/PixWorld.h"
#include "imaging/SpanTable.h"
#include "tests/support/ChooserSettings.h"
#include "tests/support/PixWorldHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Alpha goes into the top byte, then red, green and blue downwards, so Px(1, 2, 3) is 0xFF010203.
// Nothing is masked: an argument outside 0..255 would spill into the neighbouring channels.
uint32_t Px(int r, int g, int b, int a = 255)
{
    return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

using chooser_settings::Colour;
using chooser_settings::Shape;
using pixworld_test::FilledWorld;

// One table row: a chooser is built from settings over a world filled with a single pixel value,
// then the entry at row and column is compared. Colour cases get by with a 1 x 1 world because the
// pixel value alone decides; shape cases need room for distances and leave the pixel at 0.
struct WeightCase {
    const char* what;
    FilterGeneralSettings settings;
    // When true, a row step counts as two lines: five rows below the centre of a radius 10 point
    // is then 10 lines away, and the weight drops from 256 to 0.
    bool fieldRows;
    int width, height;
    uint32_t pixel;
    // Pixel indices, while shape centres are coordinates: the centre of column 28 is 28.5, which
    // is 8 px from a centre of 20.5.
    int row, column;
    // 0 leaves the pixel out, 256 takes it whole. Red 110 against lower bound 100 and softness 20
    // gives (110 - 100) * 256 / 20 = 128. For the point, 9 px is 2304 in 1/256 px, and (2560 -
    // 2304) * 256 / 424 gives 154.
    int weight;
    // Not derivable from the weight: red 100 on its lower bound has weight 0 yet mask 1, and hue
    // 30 has weight 256 yet mask 0.
    int mask;   // -1: not checked (shapes go by weights only)
};

const uint32_t kGrey128 = Px(128, 128, 128);

// Worked by hand from the measures, the modes and the distance arithmetic.
const WeightCase kCases[] = {
    {"red 100-200/20 at 100", Colour(kChooseRed, 100, 200, 20), false, 1, 1, Px(100, 0, 0), 0, 0, 0, 1},
    {"red 100-200/20 at 110", Colour(kChooseRed, 100, 200, 20), false, 1, 1, Px(110, 0, 0), 0, 0, 128, 1},
    {"red 100-200/20 at 120", Colour(kChooseRed, 100, 200, 20), false, 1, 1, Px(120, 0, 0), 0, 0, 256, 1},
    {"red 100-200/20 at 180", Colour(kChooseRed, 100, 200, 20), false, 1, 1, Px(180, 0, 0), 0, 0, 256, 1},
    {"red 100-200/20 at 190", Colour(kChooseRed, 100, 200, 20), false, 1, 1, Px(190, 0, 0), 0, 0, 128, 1},
    {"red 100-200/20 at 201", Colour(kChooseRed, 100, 200, 20), false, 1, 1, Px(201, 0, 0), 0, 0, 0, 0},
    {"red 0-200/20 ramps up from 0", Colour(kChooseRed, 0, 200, 20), false, 1, 1, Px(0, 0, 0), 0, 0, 0, 1},
    {"red 0-200/20 at 10", Colour(kChooseRed, 0, 200, 20), false, 1, 1, Px(10, 0, 0), 0, 0, 128, 1},
    {"red -20-200/20 has no lower ramp", Colour(kChooseRed, -20, 200, 20), false, 1, 1, Px(0, 0, 0), 0, 0, 256, 1},
    {"inverted red at 80", Colour(kChooseRed, 100, 200, 20, true), false, 1, 1, Px(80, 0, 0), 0, 0, 256, 1},
    {"inverted red at 220", Colour(kChooseRed, 100, 200, 20, true), false, 1, 1, Px(220, 0, 0), 0, 0, 256, 1},
    {"inverted red at 90", Colour(kChooseRed, 100, 200, 20, true), false, 1, 1, Px(90, 0, 0), 0, 0, 128, 1},
    {"inverted red at 150", Colour(kChooseRed, 100, 200, 20, true), false, 1, 1, Px(150, 0, 0), 0, 0, 0, 0},
    {"inverted red 0-256 chooses nothing", Colour(kChooseRed, 0, 256, 0, true), false, 1, 1, Px(255, 0, 0), 0, 0, 0, 0},
    {"empty red range chooses nothing", Colour(kChooseRed, 150, 150, 0), false, 1, 1, Px(150, 0, 0), 0, 0, 0, 0},
    {"softness 0.9 is hard", Colour(kChooseRed, 100, 200, 0.9f), false, 1, 1, Px(101, 0, 0), 0, 0, 256, 1},
    {"luminance 128 on the bound", Colour(kChooseLuminance, 0, 128, 0), false, 1, 1, kGrey128, 0, 0, 256, 1},
    {"luminance 129 past the bound", Colour(kChooseLuminance, 0, 128, 0), false, 1, 1, Px(129, 129, 129), 0, 0, 0, 0},
    {"hue 330 in -30..30", Colour(kChooseHue, -30, 30, 0), false, 1, 1, Px(255, 0, 128), 0, 0, 256, 1},
    {"hue 329 outside -30..30", Colour(kChooseHue, -30, 30, 0), false, 1, 1, Px(255, 0, 132), 0, 0, 0, 0},
    {"hue 0 in -30..30", Colour(kChooseHue, -30, 30, 0), false, 1, 1, Px(255, 0, 0), 0, 0, 256, 1},
    {"hue 30: weighed, not masked", Colour(kChooseHue, -30, 30, 0), false, 1, 1, Px(255, 128, 0), 0, 0, 256, 0},
    {"hue 31 outside -30..30", Colour(kChooseHue, -30, 30, 0), false, 1, 1, Px(255, 132, 0), 0, 0, 0, 0},
    {"hue 330..30 is empty", Colour(kChooseHue, 330, 30, 0), false, 1, 1, Px(255, 0, 0), 0, 0, 0, 0},
    {"hue 0..360 is everything", Colour(kChooseHue, 0, 360, 0), false, 1, 1, Px(0, 0, 255), 0, 0, 256, 1},
    {"grey has hue 0", Colour(kChooseHue, 0, 10, 0), false, 1, 1, Px(200, 200, 200), 0, 0, 256, 1},
    {"grey has saturation 0", Colour(kChooseSaturation, 0, 10, 0), false, 1, 1, Px(200, 200, 200), 0, 0, 256, 1},
    {"saturation 153 in 150..160", Colour(kChooseSaturation, 150, 160, 0), false, 1, 1, Px(200, 100, 50), 0, 0, 256, 1},
    {"lightness 125 in 120..130", Colour(kChooseLightness, 120, 130, 0), false, 1, 1, Px(200, 100, 51), 0, 0, 256, 1},
    {"lightness 125 below 126..130", Colour(kChooseLightness, 126, 130, 0), false, 1, 1, Px(200, 100, 51), 0, 0, 0, 0},
    {"alpha 50 in 0..60", Colour(kChooseAlpha, 0, 60, 0), false, 1, 1, Px(0, 0, 0, 50), 0, 0, 256, 1},
    {"RGB diff 100 within 3 x 40", Colour(kChooseRGBDiff, 0, 40, 0), false, 1, 1, Px(40, 30, 90), 0, 0, 256, 1},
    {"RGB diff 100 beyond 3 x 30", Colour(kChooseRGBDiff, 0, 30, 0), false, 1, 1, Px(40, 30, 90), 0, 0, 0, 0},

    // Point radius 10 around a pixel centre: band 424, inner edge 2136.
    {"point 8 px", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0), false, 41, 41, 0, 20, 28, 256, -1},
    {"point 9 px", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0), false, 41, 41, 0, 20, 29, 154, -1},
    {"point 9 px left", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0), false, 41, 41, 0, 20, 11, 154, -1},
    {"point 12 px", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0), false, 41, 41, 0, 20, 32, 0, -1},
    {"point 5 rows", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0), false, 41, 41, 0, 25, 20, 256, -1},
    {"point 5 field rows are 10 lines", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0), true, 41, 41, 0, 25, 20, 0, -1},
    {"point stretch 30 widens", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0, false, 30), false, 41, 41, 0, 20, 35, 256, -1},
    {"point stretch 30 keeps height", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0, false, 30), false, 41, 41, 0, 35, 20, 0, -1},
    {"point stretch -30 keeps width", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0, false, -30), false, 41, 41, 0, 20, 35, 0, -1},
    {"point stretch -30 heightens", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0, false, -30), false, 41, 41, 0, 35, 20, 256, -1},
    {"inverted point outside", Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0, true), false, 41, 41, 0, 20, 32, 256, -1},

    // Rectangle ring 4..10 px, band 256.
    {"ring: dy in the band, dx small", Shape(kChooseRectangle, 20.5f, 20.5f, 4, 10, 0), false, 41, 41, 0, 26, 22, 256, -1},
    {"ring: dx in the band, dy small", Shape(kChooseRectangle, 20.5f, 20.5f, 4, 10, 0), false, 41, 41, 0, 22, 26, 256, -1},
    {"ring: the hole", Shape(kChooseRectangle, 20.5f, 20.5f, 4, 10, 0), false, 41, 41, 0, 20, 20, 0, -1},
    {"inverted ring: far outside", Shape(kChooseRectangle, 20.5f, 20.5f, 4, 10, 0, true), false, 41, 41, 0, 20, 35, 256, -1},
    {"inverted ring: deep in the hole", Shape(kChooseRectangle, 20.5f, 20.5f, 4, 10, 0, true), false, 41, 41, 0, 20, 20, 256, -1},
    {"inverted ring: on the ring", Shape(kChooseRectangle, 20.5f, 20.5f, 4, 10, 0, true), false, 41, 41, 0, 20, 26, 0, -1},
    {"inverted ring: rows beyond", Shape(kChooseRectangle, 20.5f, 20.5f, 4, 10, 0, true), false, 41, 41, 0, 35, 20, 256, -1},

    // Edge 0..1 px: distance 0 at row 0 and column 0, one pixel at the last column and row.
    {"edge: top row", Shape(kChooseEdge, 0, 0, 0, 1, 0), false, 10, 10, 0, 0, 5, 256, -1},
    {"edge: first column", Shape(kChooseEdge, 0, 0, 0, 1, 0), false, 10, 10, 0, 5, 0, 256, -1},
    {"edge: second column", Shape(kChooseEdge, 0, 0, 0, 1, 0), false, 10, 10, 0, 5, 1, 0, -1},
    {"edge: last column", Shape(kChooseEdge, 0, 0, 0, 1, 0), false, 10, 10, 0, 5, 9, 0, -1},
    {"edge: last row", Shape(kChooseEdge, 0, 0, 0, 1, 0), false, 10, 10, 0, 9, 5, 0, -1},

    // Angle from a pixel corner; rows grow downwards.
    {"angle 0..90 lower right", Shape(kChooseAngle, 4, 4, 0, 90, 0), false, 8, 8, 0, 5, 6, 256, -1},
    {"angle 0..90 upper right", Shape(kChooseAngle, 4, 4, 0, 90, 0), false, 8, 8, 0, 2, 6, 0, -1},
    {"angle 0..90 lower left", Shape(kChooseAngle, 4, 4, 0, 90, 0), false, 8, 8, 0, 6, 2, 0, -1},
    {"angle 0..90 upper left", Shape(kChooseAngle, 4, 4, 0, 90, 0), false, 8, 8, 0, 1, 1, 0, -1},
    {"angle inverted 30..60 leaves out 45", Shape(kChooseAngle, 4, 4, 30, 60, 0, true), false, 8, 8, 0, 6, 6, 0, -1},
    {"angle inverted 30..60 takes 172", Shape(kChooseAngle, 4, 4, 30, 60, 0, true), false, 8, 8, 0, 4, 0, 256, -1},
    {"angle inverted 30..60 takes -45", Shape(kChooseAngle, 4, 4, 30, 60, 0, true), false, 8, 8, 0, 1, 6, 256, -1},
};

TEST(PixelChooserTest, WorkedWeightsAndMasks)
{
    for (const WeightCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Declared before the chooser, so it is destroyed after it; the chooser gets a bare
        // pointer.
        auto world = FilledWorld(c.width, c.height, c.pixel);
        PixelChooser chooser(c.fieldRows, c.settings, world.get());
        // Fatal: a failure here leaves the whole test, so the cases after this one don't run.
        ASSERT_TRUE(chooser.ok);
        // Fills weights for this one row, which is why the entry is looked up by column alone.
        chooser.RowWeights(int16_t(c.row));
        EXPECT_EQ(c.weight, chooser.weights[c.column]);
        if (c.mask >= 0) {
            chooser.RowMask(int16_t(c.row));
            EXPECT_EQ(c.mask, chooser.mask[c.column]);
        }
    }
}

TEST(PixelChooserTest, ConstructorDerivesModesAndShortcuts)
{
    // The pixel values don't matter here: the checks read fields set by the constructor, and no
    // row is computed.
    auto world = FilledWorld(41, 41, 0);
    {
        // Inverting 0..256 leaves no red value to choose, and the constructor records that as the
        // criterion itself.
        PixelChooser red(false, Colour(kChooseRed, 0, 256, 0, true), world.get());
        EXPECT_EQ(kChooseNone, red.criterion);
        PixelChooser hue(false, Colour(kChooseHue, 0, 360, 0), world.get());
        EXPECT_TRUE(hue.selectAll);
        // Softness 0.9 counts as none, so both bounds become plain limits and the mode is inside.
        PixelChooser hard(false, Colour(kChooseRed, 100, 200, 0.9f), world.get());
        EXPECT_FALSE(hard.soft);
        EXPECT_EQ(kModeInside, hard.mode);
        // With the lower bound at -20 and softness 20, the lower ramp ends at 0, so no red value
        // lies below the range. The inverse therefore has one side left, above 200.
        PixelChooser upper(false, Colour(kChooseRed, -20, 200, 20, true), world.get());
        EXPECT_EQ(kModeAbove, upper.mode);
    }
    {
        // With an inner radius of 0 just the outer limit counts, hence the below mode. Distances
        // are in 1/256 px: 10 px is 2560, and the full weight ends at 2560 - 424 = 2136.
        PixelChooser point(false, Shape(kChoosePoint, 20.5f, 20.5f, 0, 10, 0), world.get());
        EXPECT_EQ(kModeBelow, point.mode);
        EXPECT_EQ(424, point.band);
        EXPECT_EQ(2136, point.innerHighDist);
    }
    {
        // The complement of 30..60 is 60..390, not inverted.
        PixelChooser angle(false, Shape(kChooseAngle, 4, 4, 30, 60, 0, true), world.get());
        ASSERT_TRUE(angle.ok);
        // The upper end runs past 360 instead of wrapping to 30, so low stays below high. A
        // direction of -45 counts as 315 and is chosen; 45 fits neither as 45 nor as 405.
        EXPECT_FLOAT_EQ(60.0f, angle.lowF);
        EXPECT_FLOAT_EQ(390.0f, angle.highF);
        EXPECT_FALSE(angle.invert);
        EXPECT_EQ(kModeInside, angle.mode);
    }
}

TEST(PixelChooserTest, CriterionZeroChoosesEverything)
{
    auto world = FilledWorld(5, 2, Px(1, 2, 3));
    // An empty range chooses nothing when the criterion reads its bounds, as the red 150-150 case
    // shows; criterion zero must ignore them.
    PixelChooser all(false, Colour(kChooseAll, 0, 0, 0), world.get());
    ASSERT_TRUE(all.ok);
    EXPECT_TRUE(all.selectAll);
    all.RowMask(1);
    all.RowWeights(1);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(1, all.mask[c]);
        EXPECT_EQ(256, all.weights[c]);
    }
}

// A record that already says "nothing" (or names no criterion of the menu) gives a usable chooser
// that chooses nothing, with its row buffers in place.
TEST(PixelChooserTest, RecordThatChoosesNothingIsUsable)
{
    // 50 is expected to be stored as kChooseNone too, so both records end in the same state.
    for (uint8_t criterion : {uint8_t(kChooseNone), uint8_t(50)}) {
        SCOPED_TRACE(int(criterion));
        auto unfiltered = FilledWorld(4, 3, Px(10, 20, 30));
        auto filtered = FilledWorld(4, 3, Px(200, 210, 220));
        PixelChooser chooser(false, Colour(criterion, 0, 10, 0), unfiltered.get());
        ASSERT_TRUE(chooser.ok);
        // Fatal checks, because the loop below indexes both buffers.
        ASSERT_NE(nullptr, chooser.mask);
        ASSERT_NE(nullptr, chooser.weights);
        EXPECT_EQ(kChooseNone, chooser.criterion);
        chooser.RowMask(2);
        chooser.RowWeights(2);
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(0, chooser.mask[c]);
            EXPECT_EQ(0, chooser.weights[c]);
        }
        // A world of 4 x 3 pixels has 5 x 4 corners. The -1 fill makes an entry that was not
        // written differ from the expected 0.
        std::vector<int32_t> corner(5 * 4, -1);
        chooser.BuildCornerWeights(corner.data(), 0, 4);
        for (int32_t v : corner)
            EXPECT_EQ(0, v);
        // The result goes into the second world, so with weight 0 the filtered pixel gives way to
        // the unfiltered one.
        chooser.MixPixWorlds(*unfiltered, *filtered);
        EXPECT_EQ(Px(10, 20, 30), filtered->PixelRow(1)[3]);
    }
}

TEST(PixelChooserTest, AffectedBoundsOfPointRadius10)
{
    auto world = FilledWorld(40, 50, 0);
    // Distances run between pixel centres, so 3.0 becomes 2.5 * 256 = 640 and 20.5 becomes 20 *
    // 256 = 5120 in the arithmetic below.
    PixelChooser point(false, Shape(kChoosePoint, 3.0f, 20.5f, 0, 10, 0), world.get());
    Rect r;
    point.AffectedBounds(&r);
    // centreX256 640: left (640 - 2560) / 256 = -7 -> 0, right 3200 / 256 + 1 = 13.
    // centreY256 5120: top 2560 / 256 = 10, bottom 7680 / 256 + 1 = 31.
    EXPECT_EQ(0, r.left);
    // Right and bottom are exclusive: the centre of column 12 is 9.5 px from x = 3, that of column
    // 13 is 10.5 px away and outside the radius.
    EXPECT_EQ(13, r.right);
    EXPECT_EQ(10, r.top);
    EXPECT_EQ(31, r.bottom);

    // Inverted, the choice lies outside the circle, so the bounds are the whole 40 x 50 world.
    PixelChooser inverted(false, Shape(kChoosePoint, 3.0f, 20.5f, 0, 10, 0, true), world.get());
    inverted.AffectedBounds(&r);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(40, r.right);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(50, r.bottom);
}

TEST(PixelChooserTest, RowMixesFollowTheWeights)
{
    auto unfiltered = FilledWorld(3, 1, 0);
    // Alpha 100 differs from the filtered 201, so the results also show that alpha is mixed like
    // the colours.
    unfiltered->PixelRow(0)[0] = Px(110, 0, 0, 100);   // weight 128
    unfiltered->PixelRow(0)[1] = Px(150, 0, 0, 100);   // 256
    unfiltered->PixelRow(0)[2] = Px(50, 0, 0, 100);    // 0
    PixelChooser chooser(false, Colour(kChooseRed, 100, 200, 20), unfiltered.get());
    const uint32_t f = Px(10, 200, 51, 201);
    const uint32_t* u = unfiltered->PixelRow(0);

    uint32_t row[3] = {f, f, f};
    chooser.MixRow(u, row, u, 0);
    // Each byte u + (((f - u) * 128) >> 8): red 110 + (-100 * 128 >> 8) = 60, green 100, blue 25,
    // alpha 150.
    EXPECT_EQ(Px(60, 100, 25, 150), row[0]);
    // Weight 256 keeps the filtered pixel and weight 0 returns the unfiltered one, both exactly
    // and with their alpha.
    EXPECT_EQ(f, row[1]);
    EXPECT_EQ(u[2], row[2]);

    // Amount 64: k = w * 192; red 110 + ((-100 * 24576) >> 16) = 110 - 38 = 72 (floor of -37.5).
    uint32_t amountRow[3] = {f, f, f};
    // The amount is the unfiltered share out of 256, so the weight is scaled by 256 - 64 = 192.
    // Green is (200 * 24576) >> 16 = 75 and alpha 100 + ((101 * 24576) >> 16) = 137.
    chooser.MixRowWithAmount(u, amountRow, u, 0, 64);
    EXPECT_EQ(Px(72, 75, 19, 137), amountRow[0]);
    EXPECT_EQ(u[2], amountRow[2]);
}

TEST(PixelChooserTest, WholeWorldAmountMixes)
{
    auto unfiltered = FilledWorld(2, 2, Px(100, 100, 100));
    PixelChooser chooser(false, Colour(kChooseRed, 0, 200, 0), unfiltered.get());
    // 255 has to count as full, like 256. The formula of the row mix would give k = 256 * 1 and
    // 100 + ((-100 * 256) >> 16) = 99 instead of 100.
    for (int amount : {255, 256}) {
        SCOPED_TRACE(amount);
        auto filtered = FilledWorld(2, 2, Px(0, 0, 0));
        chooser.MixPixWorldsWithAmount(*unfiltered, *filtered, amount);
        EXPECT_EQ(Px(100, 100, 100), filtered->PixelRow(1)[1]);
    }
    auto filtered = FilledWorld(2, 2, Px(0, 0, 0, 0));
    // Half of each: a colour is 100 + ((-100 * 128) >> 8) = 50, and alpha is 255 + ((-255 * 128)
    // >> 8) = 127, since the shift rounds -127.5 down to -128.
    chooser.MixPixWorldsByAmount(*unfiltered, *filtered, 128);
    EXPECT_EQ(Px(50, 50, 50, 127), filtered->PixelRow(0)[0]);
}

// Rows of weights: 256, 256, 0, 0 (a hard red chooser gives its mask times 256).
class CornerWeightsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rows 0 and 1 keep red 50, inside 0..100; rows 2 and 3 are overwritten with 250, outside
        // it.
        world = FilledWorld(3, 4, Px(50, 0, 0));
        world->PixelRow(2)[0] = world->PixelRow(2)[1] = world->PixelRow(2)[2] = Px(250, 0, 0);
        world->PixelRow(3)[0] = world->PixelRow(3)[1] = world->PixelRow(3)[2] = Px(250, 0, 0);
        chooser = std::make_unique<PixelChooser>(false, Colour(kChooseRed, 0, 100, 0), world.get());
        ASSERT_TRUE(chooser->ok);
        ASSERT_FALSE(chooser->soft);
    }
    // Members are destroyed in reverse order, so the chooser goes before the world it points to.
    std::unique_ptr<PixWorld> world;
    std::unique_ptr<PixelChooser> chooser;
};

TEST_F(CornerWeightsTest, HardChooserRepeatsItsLastWeight)
{
    int32_t out[4] = {-1, -1, -1, -1};
    // The world is 3 pixels wide; the last argument asks for a fourth entry, which repeats the
    // weight of column 2.
    chooser->CopyRowWeights(0, out, true);
    EXPECT_EQ(256, out[3]);
    chooser->CopyRowWeights(3, out, true);
    EXPECT_EQ(0, out[3]);
}

TEST_F(CornerWeightsTest, BandsInTheLastRowsMatchTheWholeImage)
{
    // Output row r averages rows r, r + 1 up to row 1; later rows average rows 2 and 1.
    std::vector<int32_t> whole(5 * 4, -1);
    chooser->BuildCornerWeights(whole.data(), 0, 5);
    const int32_t expected[5] = {256, 128, 128, 128, 128};
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c <= 3; ++c)
            EXPECT_EQ(expected[r], whole[r * 4 + c]) << r << "," << c;

    // A band from row 2 has no row below to fetch; it must not average an unfilled buffer.
    std::vector<int32_t> band(3 * 4, -1);
    // Writes rows 2, 3 and 4 to the start of band, so entry i has to equal entry 2 * 4 + i of the
    // whole image.
    chooser->BuildCornerWeights(band.data(), 2, 5);
    for (int i = 0; i < 3 * 4; ++i)
        EXPECT_EQ(whole[2 * 4 + i], band[i]) << i;
}

TEST_F(CornerWeightsTest, TableRowsCarryTheExtraEntry)
{
    chooser->BuildSpanTable(0);
    // Without a valid table the copies below would not exercise the table rows.
    ASSERT_TRUE(chooser->tableValid);
    int32_t out[4] = {-1, -1, -1, -1};
    chooser->CopyRowWeights(1, out, true);
    EXPECT_EQ(256, out[2]);
    EXPECT_EQ(256, out[3]);
    std::vector<int32_t> corner(2 * 4, -1);
    chooser->BuildCornerWeights(corner.data(), 0, 2);
    EXPECT_EQ(256, corner[3]);
    // Row 1, extra column: it repeats column 2, where rows 1 and 2 average to (256 + 0) / 2 = 128.
    EXPECT_EQ(128, corner[4 + 3]);
}

}  // namespace
