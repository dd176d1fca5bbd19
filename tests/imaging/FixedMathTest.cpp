/*
 * Checks the angle, division, bounds, ramp and easing helpers against values worked out by hand.
 * Where the result depends on a table entry or on truncation the comparison is exact; where it is
 * held against true trigonometry a tolerance covers the table's error. The arctangent and sine
 * tables are globals, and the tests that look them up directly build them first.
 */
#include <gtest/gtest.h>

#include <climits>

#include "imaging/FixedMath.h"
#include "engine/EaseBlendParam.h"
#include "imaging/LookupTables.h"
#include "imaging/SineTable.h"

namespace {
// The float values nearest to pi and half pi, spelled out because the axis cases are compared
// exactly.
const float kPiF = 3.1415927410125732f;
const float kHalfPiF = 1.5707963705062866f;
}  // namespace

TEST(VectorAngle, QuadrantsAndAxes)
{
    gArcTanTable.BuildArcTanTable();
    EXPECT_EQ(0.0f, VectorAngle(0.0f, 0.0f));
    EXPECT_EQ(0.0f, VectorAngle(0.0f, 5.0f));
    // The vertical part comes first, as in atan2.
    EXPECT_EQ(kHalfPiF, VectorAngle(1.0f, 0.0f));
    EXPECT_EQ(kPiF, VectorAngle(0.0f, -1.0f));
    EXPECT_EQ(-kHalfPiF, VectorAngle(-3.0f, 0.0f));
    // Along the diagonal the table gives entry 400, 51471 / 65536.
    const float quarter = 51471.0f / 65536.0f;
    EXPECT_EQ(quarter, VectorAngle(1.0f, 1.0f));
    EXPECT_EQ(-(kPiF - quarter), VectorAngle(-1.0f, -1.0f));
    // The table entry is about 1.3e-5 short of pi / 4, which is why the tolerance is 2e-5.
    EXPECT_NEAR(-3.0 * 3.14159265 / 4.0, VectorAngle(-1.0f, -1.0f), 2e-5);
    EXPECT_NEAR(0.4636476, VectorAngle(1.0f, 2.0f), 1e-4);    // atan(0.5)
    EXPECT_NEAR(1.1071487, VectorAngle(2.0f, 1.0f), 1e-4);
    EXPECT_NEAR(3.14159265 - 0.4636476, VectorAngle(1.0f, -2.0f), 1e-4);
}

TEST(FixedDivide, EachRange)
{
    struct Case {
        int32_t a, b, expected;
    };
    // Results are 16.16. As the divisor grows, the dividend is scaled by 65536, 16384 or 4096 and
    // the divisor cut by 1, 4 or 16 to match, so the cases sit on both sides of the change at
    // 16384.
    const Case cases[] = {
        {1, 2, 32768},                 // exact
        {3, 16383, 12},                // 196608 / 16383
        {1, 16384, 4},                 // 16384 / ((16384 + 3) >> 2)
        {100, 16385, 399},             // 1638400 / 4097: the rounded-up divisor makes it low
        {1, 65536, 1},                 // 4096 / 4096
        {70000, 100000, 45875},        // 286720000 / 6250
        {1, 300000, 0},                // float rule
        {150000, 300000, 32768},
        {-1, 2, -32768},               // truncation towards zero
        {3, -2, -98304},               // negative divisor: float rule
        {-7, -16384, 28},
        {40000, 2, 1310720000},        // the product needs more than 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, FixedDivide(c.a, c.b)) << c.a << " / " << c.b;
}

TEST(FixedDivide, ZeroDivisorAndHugeQuotientsSaturate)
{
    EXPECT_EQ(INT32_MAX, FixedDivide(5, 0));
    EXPECT_EQ(INT32_MIN, FixedDivide(-5, 0));
    EXPECT_EQ(0, FixedDivide(0, 0));
    // A million times 65536 is far beyond 32 bits; 16.16 ends just below 32768.
    EXPECT_EQ(INT32_MAX, FixedDivide(1000000, 1));
    EXPECT_EQ(INT32_MIN, FixedDivide(-1000000, 1));
}

TEST(FixedVectorAngle, AxesStartAndOffset)
{
    struct Case {
        int32_t a1, b1;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {10, 0, 90 * 65536},
        {0, -10, 180 * 65536},
        {-10, 0, -90 * 65536},
        {0, 10, 0},
    };
    for (const Case& c : cases) {
        FixedVector v = {};
        FixedVectorAngle(&v, 0, 0, c.a1, c.b1, 0.0f);
        EXPECT_EQ(c.expected, v.angle16) << c.a1 << "," << c.b1;
        EXPECT_EQ(1, v.valid);
    }

    FixedVector v = {};
    // The vector is the difference of the points, (10, 0), which is 90 degrees; the offset of 10.5
    // makes 100.5, and the half is 32768 in 16.16.
    FixedVectorAngle(&v, 7, -3, 17, -3, 10.5f);
    EXPECT_EQ(7, v.startA);
    EXPECT_EQ(-3, v.startB);
    EXPECT_EQ(100 * 65536 + 32768, v.angle16);
    EXPECT_EQ(100.5f, v.angleDegrees);
}

TEST(FixedVectorAngle, DiagonalsLandInTheirQuadrants)
{
    // The + 1 on the larger side costs a little on short vectors; long ones come out close.
    struct Case {
        int32_t a1, b1;
        double degrees;
    };
    const Case cases[] = {
        {1000, 1000, 45.0},   {1000, -1000, 135.0}, {-1000, 1000, -45.0}, {-1000, -1000, -135.0},
        {1000, 2000, 26.565}, {2000, 1000, 63.435}, {-2000, -1000, -116.565}, {1000, -2000, 153.435},
    };
    for (const Case& c : cases) {
        FixedVector v = {};
        FixedVectorAngle(&v, 0, 0, c.a1, c.b1, 0.0f);
        // A ratio of 1000 / 1001 is 44.97 degrees, well inside the 0.1 allowed; 10 / 11 would be
        // 42.3.
        EXPECT_NEAR(c.degrees, v.angleDegrees, 0.1) << c.a1 << "," << c.b1;
    }
}

TEST(RotatePointAbout, QuarterTurnAboutACentre)
{
    const float centre[2] = {10.0f, 20.0f};
    float out[2];
    // The offset from the centre, (0, 5), turns into (-5, 0), which gives (5, 20).
    RotatePointAbout(out, 10.0f, 25.0f, centre, kHalfPiF);
    EXPECT_NEAR(5.0f, out[0], 1e-5);
    EXPECT_NEAR(20.0f, out[1], 1e-5);
    RotatePointAbout(out, 13.0f, 24.0f, centre, 0.0f);
    EXPECT_EQ(13.0f, out[0]);
    EXPECT_EQ(24.0f, out[1]);
}

TEST(QuadBounds, FloorsAndCeilsToWholePixels)
{
    const float p1[2] = {-0.5f, 2.5f}, p2[2] = {2.5f, -0.5f}, p3[2] = {0.0f, 0.0f}, p4[2] = {1.0f, 1.0f};
    Rect r;
    QuadBounds(&r, p1, p2, p3, p4);
    EXPECT_EQ(-1, r.top);
    EXPECT_EQ(-1, r.left);
    EXPECT_EQ(3, r.bottom);
    EXPECT_EQ(3, r.right);

    // Whole coordinates gain no extra pixel. This quad also tells the axes apart: the first
    // values, -2 to 3, give top and bottom, the second, -6 to 4, left and right.
    const float w1[2] = {-2.0f, 4.0f}, w2[2] = {3.0f, -6.0f}, w3[2] = {0.0f, 0.0f}, w4[2] = {-1.0f, 1.0f};
    QuadBounds(&r, w1, w2, w3, w4);
    EXPECT_EQ(-2, r.top);
    EXPECT_EQ(-6, r.left);
    EXPECT_EQ(3, r.bottom);
    EXPECT_EQ(4, r.right);
}

TEST(FloatRamp, OrdersThePairsAndScalesTo24_8)
{
    FloatRamp ramp;
    // The arguments are two position and value pairs. The one at 2.25 becomes the start, and its
    // value, -1.5, moves with it as -384.
    ramp.Set(10.5f, 2.0f, 2.25f, -1.5f);
    EXPECT_EQ(576, ramp.startPos);
    EXPECT_EQ(2688, ramp.endPos);
    EXPECT_EQ(2112, ramp.length);
    EXPECT_EQ(-384, ramp.startValue);
    EXPECT_EQ(512, ramp.endValue);
    EXPECT_EQ(896, ramp.rise);
}

TEST(AdjustAngleForPixelAspect, CorrectsWithinTheHalfTurn)
{
    for (float a : {0.0f, 30.0f, 135.0f, -200.0f, 123.456f, 400.0f}) {
        float angle = a;
        AdjustAngleForPixelAspect(&angle, 1.0f);
        EXPECT_EQ(a, angle);
    }
    float angle = 45.0f;
    AdjustAngleForPixelAspect(&angle, 2.0f);
    EXPECT_NEAR(26.56505, angle, 1e-3);
    angle = 225.0f;
    // The tangent is halved, so 45 becomes 26.565; 225 keeps its half turn and becomes 180 +
    // 26.565.
    AdjustAngleForPixelAspect(&angle, 2.0f);
    EXPECT_NEAR(206.56505, angle, 1e-3);
}

TEST(WaveShapeValue, InterpolatesAndWraps)
{
    BuildSineTable(gSineTable, false);
    EXPECT_EQ(0.0f, WaveShapeValue(0.0f, &gSineTable));
    EXPECT_EQ(1.0f, WaveShapeValue(90.0f, &gSineTable));
    EXPECT_EQ(-1.0f, WaveShapeValue(270.0f, &gSineTable));
    // Entries 45 and 46 (46340, 47142) half way.
    EXPECT_EQ(46741.0f / 65536.0f, WaveShapeValue(45.5f, &gSineTable));
    // The sine of 91 degrees is about 65526 / 65536, so a quarter of the way down from 65536 is
    // 65533.5, and the half is dropped.
    EXPECT_EQ(65533.0f / 65536.0f, WaveShapeValue(90.25f, &gSineTable));
    EXPECT_EQ(WaveShapeValue(270.0f, &gSineTable), WaveShapeValue(-90.0f, &gSineTable));
    EXPECT_EQ(WaveShapeValue(0.0f, &gSineTable), WaveShapeValue(360.0f, &gSineTable));
    EXPECT_EQ(WaveShapeValue(45.5f, &gSineTable), WaveShapeValue(45.5f + 3600.0f, &gSineTable));
    // Far out the angle is folded with fmod first (and nudged for negative ones).
    EXPECT_EQ(WaveShapeValue(50.0f, &gSineTable), WaveShapeValue(32090.0f, &gSineTable));
    // 32090 is 89 turns and 50 degrees, so the negative angle lands on 310; the nudge keeps it
    // from matching exactly.
    EXPECT_NEAR(WaveShapeValue(310.0f, &gSineTable), WaveShapeValue(-32090.0f, &gSineTable), 2e-4);
}

TEST(EaseFraction, EasesOnlyBelowThreeTenths)
{
    const float cases[][2] = {{0.075f, 0.0375f}, {0.0f, 0.0f}, {0.3f, 0.3f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    for (const auto& c : cases) {
        float t = c[0];
        EaseFraction(&t);
        EXPECT_FLOAT_EQ(c[1], t) << c[0];
    }
    // The fraction weighs the first value and the rest goes to the last: 0.375 + 19.25 = 19.625. A
    // fraction of 1 gives the first value alone.
    EXPECT_FLOAT_EQ(10.0f * 0.0375f + 20.0f * 0.9625f, EaseBlend(10.0f, 0.075f, 20.0f));
    EXPECT_FLOAT_EQ(10.0f, EaseBlend(10.0f, 1.0f, 20.0f));
}

TEST(EaseBlendParam, BlendsTowardTheParameterDefault)
{
    // Parameter 14 (light intensity) defaults to 60.
    EXPECT_FLOAT_EQ(10.0f * 0.0375f + 60.0f * 0.9625f, EaseBlendParam(10.0f, 0.075f, 14));
    // At 0 nothing of the passed value is left, only the default.
    EXPECT_FLOAT_EQ(60.0f, EaseBlendParam(10.0f, 0.0f, 14));
}
