#include "tests/mapping/CylinderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Front intersection of the ray from the eye (x 0, z D) through the screen point (d, 0) with the
// circle x^2 + z^2 = R^2, in double precision; false when the ray misses.
bool RayHit(double d, double eyeD, double radius, double* x, double* z)
{
    const double a = d * d + eyeD * eyeD;
    const double b = -2.0 * eyeD * eyeD;
    const double c = eyeD * eyeD - radius * radius;
    const double disc = b * b - 4.0 * a * c;
    if (disc < 0.0)
        return false;
    const double s = (-b - std::sqrt(disc)) / (2.0 * a);
    *x = s * d;
    *z = eyeD * (1.0 - s);
    return true;
}

}  // namespace

TEST(CylinderProjection, UprightColumnsMeetTheCylinderWhereTheRayDoes)
{
    CylinderArgs a;
    CylinderFixture f(a);
    CylinderSupport& s = *f.support;
    s.PrepareProjection();
    ASSERT_TRUE(s.ok);
    ASSERT_NE(nullptr, s.columnTable);
    const double pi = 3.14159265358979;
    EXPECT_NEAR(64.0 / pi, s.radius, 1e-3);
    // perspective 0: D = (exp(1.25 / 32) + 0.25) R.
    EXPECT_NEAR((std::exp(1.25 / 32.0) + 0.25) * 64.0 / pi, s.eyeDistance, 1e-3);
    EXPECT_EQ(12345679.0f, s.tiltCoeff[0]);
    ASSERT_TRUE(s.cylinderVisible);
    EXPECT_TRUE(s.edgeInside);

    const double radius = 64.0 / pi, eyeD = s.eyeDistance;
    const double h = radius * eyeD / std::sqrt(eyeD * eyeD - radius * radius);
    EXPECT_NEAR(-h, s.leftEdge256 / 256.0, 0.01);
    int checked = 0;
    for (int32_t j = s.visibleFirstColumn + 1; j < s.visibleLastColumn; ++j) {
        double x, z;
        if (!RayHit(double(j - 64), eyeD, radius, &x, &z))
            continue;
        const CylinderColumn& c = s.columnTable[j];
        EXPECT_NEAR(x, c.x, 0.02) << j;
        EXPECT_NEAR(z, c.depth, 0.02) << j;
        // Wrap 100 %, tile mode 0: half the radius of source pixels per radian around the centre.
        const double u = 32.0 + (radius * 0.5) * std::asin(std::max(-1.0, std::min(1.0, x / radius)));
        EXPECT_NEAR(u * 256.0, c.sourceU, 48.0) << j;
        const CylinderColumn& m = s.columnTable[128 - j];
        EXPECT_EQ(-c.x, m.x);
        EXPECT_EQ(c.depth, m.depth);
        ++checked;
    }
    EXPECT_GT(checked, 50);
    // The axis column looks straight at the front of the cylinder.
    EXPECT_EQ(0.0f, s.columnTable[64].x);
    EXPECT_FLOAT_EQ(s.radius, s.columnTable[64].depth);
    EXPECT_EQ(32 * 256, s.columnTable[64].sourceU);
}

TEST(CylinderProjection, TiltedCylinderHasNoColumnTable)
{
    CylinderArgs a;
    a.tilt = 0.0001f;
    CylinderFixture f(a);
    f.support->PrepareProjection();
    EXPECT_TRUE(f.support->ok);
    EXPECT_EQ(nullptr, f.support->columnTable);
    EXPECT_EQ(12345679.0f, f.support->tiltCoeff[0]);
    EXPECT_GT(f.support->quadCoeff[1], 0.0f);
}

TEST(CylinderProjection, EdgeJustBelowAColumnStartsOnTheNextColumn)
{
    CylinderArgs a;
    a.destWidth = 40;
    a.destHeight = 10;
    CylinderFixture f(a);
    CylinderSupport& s = *f.support;
    s.PrepareProjection();
    ASSERT_EQ(20, s.centreColumn);
    // Silhouette half-width h = sqrt(R^2 D^2 / E) = 9.005: lo = 10.995, hi = 29.005.
    s.eyeDistance = 1.0f;
    s.eyeExcess = 1.0f;
    s.radiusSquared = 9.005f * 9.005f;
    s.BuildColumnTable();
    EXPECT_EQ(11, s.visibleFirstColumn);
    EXPECT_EQ(30, s.visibleLastColumn);
    // The walk starts at 10, the mirror of 30: coverage trunc(256 x 0.005).
    EXPECT_EQ(1, s.edgeCoverage);
}

TEST(CylinderProjection, EyeInsideShowsOnlyTheInnerWall)
{
    for (bool inside : {false, true}) {
        CylinderArgs a;
        a.destWidth = 40;
        a.insideView = inside;
        CylinderFixture f(a);
        CylinderSupport& s = *f.support;
        s.PrepareProjection();
        s.eyeExcess = -1.0f;
        s.cylinderVisible = false;
        s.BuildColumnTable();
        EXPECT_EQ(inside, s.cylinderVisible);
        if (inside) {
            EXPECT_EQ(0, s.visibleFirstColumn);
            EXPECT_EQ(40, s.visibleLastColumn);
            EXPECT_EQ(-9999999, s.leftEdge256);
            EXPECT_EQ(9999999, s.rightEdge256);
            EXPECT_FALSE(s.edgeInside);
        }
    }
}
