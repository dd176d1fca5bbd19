/*
 * Checks how light settings become a row shading mode, what that mode does to pixels, and what
 * happens when memory runs out on the way. The first and last tests build a whole support and call
 * PrepareProjection, then SetUpShading, before looking at its fields. The arithmetic test needs no
 * support: it sets a RowShading directly and applies it to three-pixel rows with hand-worked
 * results.
 */
#include "tests/mapping/CylinderTestSupport.h"
#include "tests/support/AllocationFailure.h"

#include <gtest/gtest.h>

TEST(CylinderShading, SwitchesAndKinds)
{
    struct {
        float ambient, diffuse, specular;
        uint32_t light;
        uint8_t specularMode;
        bool inside;
        bool shadingOn, perPoint;
        int kind;
        // On a scale where 256 is 100 percent: 50 gives 128, and 40 gives 102.4, expected as 102.
        int32_t ambientLevel;
    } cases[] = {
        {100, 0, 0, 0xFFFFFFFF, 0, false, false, false, -1, 0},
        {50, 0, 0, 0xFFFFFFFF, 0, false, true, false, 0, 128},
        {100, 50, 0, 0x00FFFFFF, 0, false, true, true, 1, 256},  // any alpha: still white
        {0, 50, 0, 0xFF8080FF, 0, false, true, true, 2, 0},
        {40, 50, 0, 0xFF8080FF, 0, false, true, true, 3, 102},
        {40, 0, 50, 0xFF8080FF, 0, false, true, true, 4, 102},
        {40, 50, 50, 0xFFFFFFFF, 0, false, true, true, 5, 102},
        {40, 50, 50, 0xFFFFFFFF, 1, false, true, true, 6, 102},
        {40, 50, 50, 0xFF8080FF, 0, false, true, true, 6, 102},
        {40, 50, 50, 0xFF8080FF, 0, true, true, true, 0, 102},  // from inside: ambient only
    };
    for (const auto& c : cases) {
        CylinderArgs a;
        a.ambient = c.ambient;
        a.diffuse = c.diffuse;
        a.specular = c.specular;
        a.lightColour = c.light;
        a.specularMode = c.specularMode;
        a.insideView = c.inside;
        CylinderFixture f(a);
        CylinderSupport& s = *f.support;
        s.PrepareProjection();
        s.SetUpShading();
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(c.shadingOn, s.shadingOn) << c.ambient << " " << c.diffuse << " " << c.specular;
        EXPECT_EQ(c.perPoint, s.perPointShading);
        // The table is expected whenever shading is per point, even in the inside view, where the
        // mode is still 0.
        EXPECT_EQ(c.perPoint, s.shadeTable != nullptr);
        // With shading off both pointers stay null, so the checks below, which read through
        // rowShading, must be skipped.
        if (c.kind < 0) {
            EXPECT_EQ(nullptr, s.rowShading);
            EXPECT_EQ(nullptr, s.shadingModel);
            continue;
        }
        ASSERT_NE(nullptr, s.rowShading);
        EXPECT_EQ(c.kind, s.rowShading->mode) << c.ambient << " " << c.diffuse << " " << c.specular;
        EXPECT_EQ(c.ambientLevel, s.rowShading->ambient);
    }
}

TEST(CylinderShading, RowArithmetic)
{
    // Entry 1 repeats entry 0, so pixels 0 and 2 show the two different lights: diffuse without
    // specular, and specular without diffuse.
    const LightCell entries[3] = {{128, 0}, {128, 0}, {0, 40}};
    struct {
        int32_t ambient;
        bool diffuse, specular;
        uint32_t in, out0, out2;
    } cases[] = {
        // Ambient 50: every colour byte halved, alpha kept.
        {128, false, false, 0x80FF6402, 0x807F3201, 0x807F3201},
        // White light, diffuse 128 over ambient 256: one and a half times, capped.
        {256, true, false, 0xFFC86402, 0xFFFF9603, 0xFFC86402},
        // Specular added in colour units: (p * a + s * 256) >> 8.
        {128, false, true, 0xFF000000, 0xFF000000, 0xFF282828},
    };
    for (const auto& c : cases) {
        RowShading rs;
        rs.Set(c.ambient, c.diffuse, c.specular, 0xFFFFFFFF, false);
        uint32_t row[3] = {c.in, c.in, c.in};
        // In the second case pixel 0 has level 256 + 128 = 384: 0xC8 gives 300, capped to 255, and
        // 0x64 gives 150, or 0x96. Pixel 2 has diffuse 0, so level 256 leaves it as it was.
        rs.ApplyShadingToRow(row, entries, 0, 3);
        EXPECT_EQ(c.out0, row[0]) << int(rs.mode);
        EXPECT_EQ(c.out2, row[2]) << int(rs.mode);
    }
    // Ambient only: no per-point table is made, and only start .. end - 1 changes.
    uint32_t row[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    RowShading rs;
    rs.Set(128, false, false, 0xFFFFFFFF, false);
    rs.ApplyShadingToRow(row, nullptr, 1, 2);
    EXPECT_EQ(0xFFFFFFFFu, row[0]);
    EXPECT_EQ(0xFF7F7F7Fu, row[1]);
    EXPECT_EQ(0xFFFFFFFFu, row[2]);
}

TEST(CylinderShading, TableFailureAlerts)
{
    CylinderArgs a;
    // Diffuse light calls for the per-point table; with the default arguments shading stays off
    // and there would be no table to fail on.
    a.diffuse = 50;
    CylinderFixture f(a);
    CylinderSupport& s = *f.support;
    s.PrepareProjection();
    {
        // Armed after the fixture and projection are built, so that the failure falls inside
        // SetUpShading, and released before the checks run.
        FailingAllocation fail(0);
        s.SetUpShading();
    }
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(1, f.host->outOfMemoryAlerts.load());
}
