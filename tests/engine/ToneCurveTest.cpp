/*
 * Checks the 256-entry lookup table that BuildToneCurve fills from a gain, a contrast and a low
 * and a high output level. The neutral and extreme settings are compared over the whole table, and
 * further settings at single entries worked out by hand.
 */
#include "engine/ToneCurve.h"
#include <gtest/gtest.h>

namespace {

TEST(ToneCurveTest, NeutralValuesGiveTheIdentity)
{
    uint8_t t[256];
    BuildToneCurve(t, 0, 0, 0, 255);
    for (int j = 0; j < 256; ++j)
        EXPECT_EQ(t[j], j) << j;
}

TEST(ToneCurveTest, FullContrastIsAThresholdAtTheMiddle)
{
    uint8_t t[256];
    // The two halves take the given levels, 20 and 200, not 0 and 255; entry 128 already belongs
    // to the upper half.
    BuildToneCurve(t, 0, 100, 20, 200);
    for (int j = 0; j < 256; ++j)
        EXPECT_EQ(t[j], j < 128 ? 20 : 200) << j;
}

TEST(ToneCurveTest, NoContrastFlattensToTheMiddleLevel)
{
    uint8_t t[256];
    BuildToneCurve(t, 0, -100, 0, 255);
    for (int j = 0; j < 256; ++j)
        EXPECT_EQ(t[j], 128) << j;  // 255 * 128 / 255 + 0.5
}

TEST(ToneCurveTest, WorkedEntries)
{
    // The values of k below agree with (101 + g) / (101 - g): g = 100 gives 201 / 1, g = -51 gives
    // 50 / 152 and g = 0 gives 1.
    struct Case {
        float g, c, lo, hi;
        int input, output;
    };
    // Worked by hand from entry j = (hi - lo) * k * (128 + (j - 128) * s) / 255 + lo + 0.5.
    const Case cases[] = {
        {0, 50, 0, 255, 64, 0},      // s = 2: 2j - 128 + 0.5 = 0.5
        {0, 50, 0, 255, 100, 72},    // 72.5
        {0, 50, 0, 255, 191, 254},   // 254.5
        {0, 50, 0, 255, 192, 255},   // 256.5 clamps
        {0, 50, 0, 255, 30, 0},      // negative clamps
        {0, 0, 16, 235, 0, 16},      // 16.5
        {0, 0, 16, 235, 128, 126},   // 219 * 128 / 255 + 16.5 = 126.43
        {0, 0, 16, 235, 255, 235},   // 235.5
        {100, 0, 0, 255, 0, 0},      // k = 201: 0.5
        {100, 0, 0, 255, 1, 201},    // 201.5
        {100, 0, 0, 255, 2, 255},    // 402.5 clamps
        {-51, 0, 0, 255, 200, 66},   // k = 50 / 152: 65.79 + 0.5
        {0, -50, 0, 255, 0, 64},     // s = 0.5: 64.5
        {0, -50, 0, 255, 255, 192},  // L(191.5) = 192
    };
    for (const Case& c : cases) {
        uint8_t t[256];
        BuildToneCurve(t, c.g, c.c, c.lo, c.hi);
        EXPECT_EQ(t[c.input], c.output) << "g " << c.g << " c " << c.c << " input " << c.input;
    }
}

TEST(ToneCurveTest, GainAtTheLimitStaysInRange)
{
    uint8_t t[256];
    BuildToneCurve(t, 101, 0, 0, 255);  // k is infinite
    // For entry 0 the formula would multiply infinity by 0, which is NaN, yet the table must hold
    // 0 here.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
}

}  // namespace
