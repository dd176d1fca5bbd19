#include "tests/mapping/CylinderTestSupport.h"

#include <gtest/gtest.h>

TEST(CylinderLineMath, FixedProducts)
{
    struct {
        int32_t a, b, expected;
    } scaled[] = {{256, 4096, 256}, {300000, 409600, 8388607}, {-300000, 409600, -8388607}, {-512, 8192, -1024},
                  {262144, 4096, 262144}};
    for (const auto& c : scaled)
        EXPECT_EQ(c.expected, FixedScaleSat(c.a, c.b)) << c.a << " " << c.b;
    struct {
        int32_t v, s, expected;
    } muls[] = {{256, 65536, 256}, {-256, 32768, -128}, {1048576, 32768, 524288}};
    for (const auto& c : muls)
        EXPECT_EQ(c.expected, FixedMul16(c.v, c.s)) << c.v << " " << c.s;
}

TEST(CylinderLineMath, WrapAngleIntoOneTurn)
{
    const int32_t pi = 205887, twoPi = 411774;
    EXPECT_EQ(0, WrapAngle(twoPi, pi, -pi, twoPi));
    EXPECT_EQ(pi, WrapAngle(pi, pi, -pi, twoPi));
    EXPECT_EQ(-pi + 1, WrapAngle(pi + 1, pi, -pi, twoPi));
    EXPECT_EQ(pi - 1, WrapAngle(-pi - 1 - 3 * twoPi, pi, -pi, twoPi));
    // Exactly one period out, and one step past it.
    EXPECT_EQ(-pi, WrapAngle(-pi - twoPi, pi, -pi, twoPi));
    EXPECT_EQ(pi, WrapAngle(pi + twoPi, pi, -pi, twoPi));
    EXPECT_EQ(pi - 1, WrapAngle(-pi - 1 - twoPi, pi, -pi, twoPi));
    EXPECT_EQ(-pi + 1, WrapAngle(pi + 1 + twoPi, pi, -pi, twoPi));
    // Far outside: still one answer, no endless loop.
    EXPECT_EQ(WrapAngle(INT32_MAX % twoPi, pi, -pi, twoPi), WrapAngle(INT32_MAX, pi, -pi, twoPi));
}

TEST(CylinderLineMath, AnglesToSourceColumns)
{
    CylinderArgs a;
    CylinderFixture f(a);
    CylinderSupport& s = *f.support;
    s.uScale = 1600;  // 100 source pixels per radian
    s.angleOffset = 0;
    s.uOrigin = 0;
    s.tiled = false;
    const int32_t front[3] = {0, 0, 256};
    int32_t u = 0;
    s.TiltedAngleToSourceU(&u, 102943, front);
    EXPECT_EQ(40206, u);
    EXPECT_EQ(40206, s.AngleToSourceU(102943, 256));
    // The far side folds: pi - pi/2 is one unit above pi/2 in 16.16, 6434 after the shift.
    const int32_t back[3] = {0, 0, -256};
    s.TiltedAngleToSourceU(&u, 102943, back);
    EXPECT_EQ(6434 * 1600 / 256, u);

    // Tiling: a period of 10 source pixels starting at 5.
    s.tiled = true;
    s.partialWrap = false;
    s.uTileOrigin = 5 * 256;
    s.uTilePeriod = 10 * 256;
    struct {
        uint8_t mode;
        int32_t offset, expected;
    } tiles[] = {{2, 10 * 256, 5 * 256 + 10 * 256 - 1}, {2, 3, 5 * 256 + 3}, {2, 15 * 256, 5 * 256 + 5 * 256 - 1},
                 {1, -1, 5 * 256 + 10 * 256 - 1}, {1, 23 * 256, 5 * 256 + 3 * 256}};
    for (const auto& t : tiles) {
        s.tileMode = t.mode;
        s.uTileOffset = t.offset;
        s.TiltedAngleToSourceU(&u, 0, front);
        EXPECT_EQ(t.expected, u) << int(t.mode) << " " << t.offset;
        EXPECT_EQ(t.expected, s.AngleToSourceU(0, 256)) << int(t.mode) << " " << t.offset;
    }
    // An empty tile gives its origin rather than a division by zero.
    s.uTilePeriod = 0;
    EXPECT_EQ(5 * 256, s.AngleToSourceU(1000, 256));
}
