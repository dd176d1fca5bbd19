/*
 * Checks the preview's layout arithmetic with plain numbers, without a window or a rendered frame.
 * The cases cover the checkerboard behind the picture, the safe-area marks and the grid lines,
 * with expected values that fix how divisions round and where out-of-range input ends up.
 */
#include "editor/preview/PreviewGeometry.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace PreviewGeometry;

TEST(PreviewGeometry, CheckerShiftByReductionAndScale)
{
    struct Case {
        int16_t reduction;
        int32_t scale;
        int shift;
    };
    // The shift is 5, 4 or 3 for full, half and quarter resolution, plus 4003 less the scale: half
    // at 4000 gives 4 + 3 = 7.
    const Case cases[] = {
        {1, 4006, 2},  // full resolution at 4:1
        {4, 4008, 0},  // quarter at 16:1: 3 - 5 held at 0
        {4, 4003, 3},  // quarter at the default 1:2
        {2, 4000, 7},  // half at 1:16
        {1, 4004, 4},
        {3, 4003, 3},  // an unknown reduction counts as quarter
        {1, 4100, 5},  // an unknown scale adds nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckerShift(c.reduction, c.scale), c.shift) << c.reduction << " at " << c.scale;
}

TEST(PreviewGeometry, CheckerSquaresAlternate)
{
    // Shift 2: 4-pixel squares, white at the corner.
    EXPECT_FALSE(CheckerIsGrey(0, 0, 2));
    EXPECT_FALSE(CheckerIsGrey(3, 3, 2));
    EXPECT_TRUE(CheckerIsGrey(4, 0, 2));
    // 0 >> 2 is 0 and 7 >> 2 is 1; an odd sum is grey.
    EXPECT_TRUE(CheckerIsGrey(0, 7, 2));
    EXPECT_FALSE(CheckerIsGrey(4, 4, 2));
    EXPECT_TRUE(CheckerIsGrey(1, 0, 0));
}

TEST(PreviewGeometry, SafeAreaInsetsOnAFullFrame)
{
    // 480 * 106 / 100 = 508; (640 - 508) / 2 = 66; 480 / 10 = 48; 480 / 6 = 80.
    const SafeMarks m = SafeMarksFor(640, 480);
    EXPECT_EQ(m.titleInsetH, 66);
    EXPECT_EQ(m.titleInsetV, 48);
    // Action insets are half the title's: 66 / 2 and 48 / 2.
    EXPECT_EQ(m.actionInsetH, 33);
    EXPECT_EQ(m.actionInsetV, 24);
    EXPECT_EQ(m.tick, 80);
    // 720 x 486: 486 * 106 / 100 = 515; (720 - 515) / 2 = 102; 48; 81.
    const SafeMarks d1 = SafeMarksFor(720, 486);
    EXPECT_EQ(d1.titleInsetH, 102);
    EXPECT_EQ(d1.titleInsetV, 48);
    EXPECT_EQ(d1.actionInsetH, 51);
    EXPECT_EQ(d1.tick, 81);
}

TEST(PreviewGeometry, GridLinesLeaveTheEdgesOut)
{
    // Steps of 12.5, halves rounded up: 37.5 becomes 38.
    EXPECT_EQ(GridLines(0, 100, 8), (std::vector<int16_t>{13, 25, 38, 50, 63, 75, 88}));
    // The second argument is a length, so the far edge is 70.
    EXPECT_EQ(GridLines(10, 60, 6), (std::vector<int16_t>{20, 30, 40, 50, 60}));
    EXPECT_EQ(GridLines(0, 100, 1), std::vector<int16_t>{});
    EXPECT_EQ(GridLines(0, 100, 0), std::vector<int16_t>{});
}

}  // namespace
