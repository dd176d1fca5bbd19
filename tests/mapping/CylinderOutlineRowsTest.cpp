#include "tests/mapping/CylinderTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A tilted support whose outline is set by hand: the silhouette half-width on row 15 + dy is
// sqrt(27.5625 - dy^2) (5.25 on the centre row), about column 15.
void HandOutline(CylinderSupport& s)
{
    s.centreColumn = 15;
    s.centreRow = 15;
    s.centreRowF = 15;
    s.eyeExcess = 1;
    s.eyeCosSq = 1;
    s.radiusSquared = 27.5625f;
    s.sinCosTilt = 0;
    s.sinTiltSq = 1;
    s.eyeDistance = 1;
    s.cosTilt = 1;
    s.sinTilt = 0;
    s.radius = 0;
}

}  // namespace

TEST(CylinderOutlineRows, SpansEdgesAndMerge)
{
    CylinderArgs a;
    a.destWidth = 40;
    a.destHeight = 30;
    a.tilt = 10;
    CylinderFixture f(a);
    CylinderSupport& s = *f.support;
    HandOutline(s);
    s.ComputeOutlineRows();
    const CoordinateMap& m = *s.mesh;
    const CylinderRowTables& t = *s.rowTables;
    // Centre row: left 9.75, right 20.25.
    EXPECT_EQ(9, t.leftEdgeCol[15]);
    EXPECT_EQ(9, m.rowFirst[15]);
    EXPECT_EQ(64u, t.leftEdgeAlpha[15]);
    EXPECT_EQ(21, t.rightEdgeCol[15]);
    EXPECT_EQ(21, m.rowLast[15]);
    EXPECT_EQ(64u, t.rightEdgeAlpha[15]);
    EXPECT_EQ(-5 * 256 - 64, t.leftEdge256[15]);
    EXPECT_EQ(5 * 256 + 64, t.rightEdge256[15]);
    // Mesh rows 10 .. 20 are inside; a destination row is valid only with both of its mesh rows.
    for (int32_t y = 0; y < m.rows; ++y) {
        EXPECT_EQ(y >= 10 && y <= 20, t.inRange[y] != 0) << y;
        EXPECT_EQ(y >= 10 && y <= 19, m.rowActive[y] != 0) << y;
    }
    // Row 20 (dy 5): half-width 1.6, so columns 13 .. 17; merged with row 19 (half-width 3.4,
    // columns 11 .. 19).
    EXPECT_EQ(13, m.rowFirst[20]);
    EXPECT_EQ(17, m.rowLast[20]);
    EXPECT_EQ(11, t.mergedStart[20]);
    EXPECT_EQ(19, t.mergedEnd[20]);
}

TEST(CylinderOutlineRows, EyeOnOrInsideTheSurface)
{
    for (float excess : {0.0f, -5.0f}) {
        for (bool inside : {false, true}) {
            CylinderArgs a;
            a.destWidth = 40;
            a.destHeight = 30;
            a.tilt = 10;
            a.insideView = inside;
            CylinderFixture f(a);
            CylinderSupport& s = *f.support;
            HandOutline(s);
            s.eyeExcess = excess;
            s.sinTilt = 0.1f;
            s.ComputeOutlineRows();
            const CoordinateMap& m = *s.mesh;
            int valid = 0;
            for (int32_t y = 0; y < m.rows; ++y) {
                valid += m.rowActive[y] ? 1 : 0;
                if (f.support->rowTables->inRange[y]) {
                    EXPECT_EQ(0, m.rowFirst[y]);
                    EXPECT_EQ(40, m.rowLast[y]);
                    EXPECT_EQ(-1, s.rowTables->leftEdgeCol[y]);
                }
            }
            if (inside)
                EXPECT_GT(valid, 0) << excess;
            else
                EXPECT_EQ(0, valid) << excess;
        }
    }
}
