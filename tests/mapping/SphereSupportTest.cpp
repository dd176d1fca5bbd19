#include "mapping/SphereSupport.h"

#include "imaging/FixedMath.h"
#include "tests/mapping/SphereTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>

using sphere_test::Build;
using sphere_test::Pass;

TEST(SphereSupport, ArgumentsLandInTheirFieldsInOrder)
{
    TestHost host;
    auto source = pixworld_test::FilledWorld(60, 48, 0xFF000000u);
    auto destination = pixworld_test::FilledWorld(50, 40, 0);
    SampledPixWorld sampler(*source, 48, 60, 0, 0);
    // Apparent radius, inside flag, unwrap and start angle, option value, over flag and camera
    // distance of the sphere drawing are, in this order: screen radius (9), back pass (10), angle A
    // and B (14, 15), specular mode (32), composite (42), view distance (4).
    SphereSupport s(&host, &sampler, 30.5f, 123.25f, 40, 50, 48, 60, 33.75f, 1, Point{20, 25}, 1, 0.75f, 0.25f, 0.5f,
                    12.5f, 17.5f, 2, 0, source.get(), 10.0f, 20.0f, 30.0f, 50.0f, 60.0f, 70.0f, 0xFF336699u, 1.5f,
                    2.5f, 3.5f, 4.5f, 1, 2.0f, -3.0f, 1.75f, 0.0f, 0.0f, 60.0f, 48.0f, 0, destination.get(), 1, 200,
                    0, 1);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.sampler, &sampler);
    EXPECT_EQ(s.sphereRadius, 30.5f);
    EXPECT_EQ(s.viewDistance, 123.25f);
    EXPECT_EQ(s.destHeight, 40);
    EXPECT_EQ(s.destWidth, 50);
    EXPECT_EQ(s.sourceHeight, 48);
    EXPECT_EQ(s.sourceWidth, 60);
    EXPECT_EQ(s.screenRadius, 33.75f);
    EXPECT_EQ(s.backPass, 1);
    EXPECT_EQ(s.imageCentre.v, 20);
    EXPECT_EQ(s.imageCentre.h, 25);
    EXPECT_EQ(s.bestQuality, 1);
    EXPECT_EQ(s.wrapFraction, 0.75f);
    EXPECT_EQ(s.angleA, 0.25f);
    EXPECT_EQ(s.angleB, 0.5f);
    EXPECT_EQ(s.pixelsPerRadianY, 12.5f);  // the whole source is cropped: no adjustment
    EXPECT_EQ(s.pixelsPerRadianX, 17.5f);
    EXPECT_EQ(s.wrapMode, 2);
    EXPECT_EQ(s.samplerMode, 0);
    EXPECT_EQ(s.source, source.get());
    EXPECT_EQ(s.ambientLevel, 128);  // trunc(50 x 2.565)
    EXPECT_EQ(s.diffuseLevel, 0);    // the back pass has no diffuse or specular light
    EXPECT_EQ(s.specularLevel, 0);
    EXPECT_EQ(s.lightColour, 0xFF336699u);
    EXPECT_EQ(s.lightX, 1.5f);
    EXPECT_EQ(s.lightY, 2.5f);
    EXPECT_EQ(s.lightZ, 3.5f);
    EXPECT_EQ(s.falloffExponent, 4.5f);
    EXPECT_EQ(s.specularMode, 1);
    EXPECT_EQ(s.offsetX, 2.0f);
    EXPECT_EQ(s.offsetY, -3.0f);
    EXPECT_EQ(s.stretch, 1.75f);
    EXPECT_EQ(s.cropRight, 60.0f);
    EXPECT_EQ(s.cropBottom, 48.0f);
    EXPECT_EQ(s.destination, destination.get());
    EXPECT_EQ(s.composite, 1);
    EXPECT_EQ(s.opacity, 200);
    // The centre moves by the whole-pixel offset; the light vector is taken from it.
    EXPECT_EQ(s.centre.h, 27);
    EXPECT_EQ(s.centre.v, 17);
    EXPECT_EQ(s.lightVector[0], 27.0f - 1.5f);
    EXPECT_EQ(s.lightVector[2], 3.5f + 30.5f);
}

TEST(SphereSupport, CentreAndSymmetryFollowOffsetSizesAndAngles)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    const struct {
        float tumble, rotate, spin, offsetX, crop;
        bool best;
        uint8_t centred, symmetry, subPixel;
        float fractionX;
    } cases[] = {
        {0, 0, 0, 0.0f, 0, true, 1, 0, 0, 0.0f},
        {0, 0, 0, 0.005f, 0, true, 1, 0, 0, 0.0f},  // 0.005 still counts as no offset
        {0, 0, 30, 0.0f, 0, true, 1, 1, 0, 0.0f},   // spin only
        {25, 0, 0, 0.0f, 0, true, 1, 2, 0, 0.0f},   // tumble only
        {0, 15, 0, 0.0f, 0, true, 1, 3, 0, 0.0f},   // rotate only
        {25, 0, 30, 0.0f, 0, true, 1, 4, 0, 0.0f},
        {0, 0, 0, 0.0f, 8, true, 1, 4, 0, 0.0f},    // a crop turns 0 and 1 into 4
        {0, 0, 30, 0.0f, 8, true, 1, 4, 0, 0.0f},
        {25, 0, 0, 0.0f, 8, true, 1, 2, 0, 0.0f},
        {0, 0, 0, 0.3f, 0, true, 0, 4, 1, 0.3f},    // 0.3 off the grid
        {0, 0, 0, 0.8f, 0, true, 0, 4, 1, -0.2f},   // rounds to the next pixel
        {0, 0, 0, 0.3f, 0, false, 0, 4, 0, 0.0f},   // draft quality does not shift
        {0, 0, 0, 3.0f, 0, true, 0, 4, 0, 0.0f},
    };
    for (const auto& c : cases) {
        Pass p;
        p.source = card.get();
        p.tumble = c.tumble;
        p.rotate = c.rotate;
        p.spin = c.spin;
        p.offsetX = c.offsetX;
        p.best = c.best;
        p.composite = true;
        if (c.crop > 0)
            p.cropLeft = c.crop;
        auto b = Build(&host, p);
        const SphereSupport& s = *b.support;
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.centredMode, c.centred) << c.offsetX;
        EXPECT_EQ(s.symmetryClass, c.symmetry) << c.tumble << " " << c.rotate << " " << c.spin << " crop " << c.crop;
        EXPECT_EQ(s.subPixelCentre, c.subPixel) << c.offsetX;
        EXPECT_NEAR(s.centreFractionX, c.fractionX, 1e-5f) << c.offsetX;
        EXPECT_EQ(s.composite, c.subPixel ? 0 : 1) << "a shifted pass renders apart";
        if (c.centred) {
            EXPECT_EQ(s.centre.v, 32);
            EXPECT_EQ(s.centre.h, 32);
        }
    }
}

TEST(SphereSupport, LightRecordFollowsTheLevels)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    const struct {
        float ambient, diffuse, specular;
        uint32_t colour;
        uint8_t specularMode;
        bool back;
        bool lighting;
        uint8_t mode;
    } cases[] = {
        {100, 0, 0, 0xFFFFFFFFu, 0, false, false, 0},  // unlit: no grid, no record
        {100, 0, 40, 0xFFFFFFFFu, 0, false, true, 5},
        {100, 0, 40, 0xFFFF0000u, 0, false, true, 4},
        {100, 0, 40, 0xFFFFFFFFu, 1, false, true, 6},
        {100, 50, 0, 0xFFFFFFFFu, 0, true, true, 0},  // the back pass: lit, but flat
        {60, 0, 0, 0xFFFFFFFFu, 0, false, true, 0},
    };
    for (const auto& c : cases) {
        Pass p;
        p.source = card.get();
        p.ambient = c.ambient;
        p.diffuse = c.diffuse;
        p.specular = c.specular;
        p.lightColour = c.colour;
        p.specularMode = c.specularMode;
        p.back = c.back;
        auto b = Build(&host, p);
        const SphereSupport& s = *b.support;
        ASSERT_TRUE(s.ok);
        EXPECT_EQ(s.lightingOn != 0, c.lighting);
        EXPECT_EQ(s.lightGrid != nullptr, c.lighting);
        ASSERT_EQ(s.light != nullptr, c.lighting);
        if (c.lighting) {
            EXPECT_EQ(s.light->mode, c.mode) << c.specular << " " << std::hex << c.colour;
        }
        EXPECT_EQ(s.shadingOn != 0, !c.back && (c.diffuse != 0 || c.specular != 0));
    }
}

TEST(SphereSupport, SpecularCurveRisesToFullAtOneHundred)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    Pass p;
    p.source = card.get();
    p.specular = 30;
    auto b = Build(&host, p);  // falloff exponent 6
    const SpecularCurve* curve = b.support->specularCurve;
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->entry[0], 0);
    EXPECT_EQ(curve->entry[50], 1024);  // 0.5 ^ 6 x 65536
    for (int i = 100; i < 110; ++i)
        EXPECT_EQ(curve->entry[i], 65536) << i;
}

TEST(SphereSupport, RowSpansCoverTheDiscAndNoMore)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    Pass p;
    p.source = card.get();
    auto b = Build(&host, p);
    SphereSupport& s = *b.support;
    s.screenRadius = 10.0f;
    s.screenRadiusSquared = 100.0f;
    s.BuildRowSpans();
    EXPECT_EQ(s.firstRow, 22);
    EXPECT_EQ(s.lastRow, 42);
    EXPECT_EQ(s.rowSpans[32].discLeft, 22);
    EXPECT_EQ(s.rowSpans[32].discRight, 42);
    EXPECT_EQ(s.rowSpans[38].discLeft, 32 - 8);  // sqrt(100 - 36) = 8
    EXPECT_EQ(s.rowSpans[38].discRight, 32 + 8);
    EXPECT_FALSE(s.rowSpans[10].visible);
    EXPECT_FALSE(s.rowSpans[50].visible);

    // A centre above the destination: rows from 0 while the disc reaches them, none once it does not.
    s.centre = Point{-5, 32};
    s.BuildRowSpans();
    EXPECT_EQ(s.firstRow, 0);
    EXPECT_EQ(s.lastRow, 5);
    EXPECT_TRUE(s.rowSpans[0].interior);
    s.centre = Point{-11, 32};
    s.BuildRowSpans();
    EXPECT_EQ(s.lastRow, -1);
    for (int y = 0; y <= 64; ++y)
        ASSERT_FALSE(s.rowSpans[y].visible) << y;
}

TEST(SphereSupport, RowSpansCarryTheDraftAndMeshBands)
{
    // Radius 10 about (32, 32) in 64 x 64. Disc spans by distance from the centre row:
    // 0: 22..42, 1: 23..41, 6: 24..40, 7: 25..39, 8: 26..38, 9: 28..36, 10: 32..32.
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    for (bool best : {true, false}) {
        SCOPED_TRACE(best);
        Pass p;
        p.source = card.get();
        p.best = best;
        auto b = Build(&host, p);
        SphereSupport& s = *b.support;
        s.screenRadius = 10.0f;
        s.screenRadiusSquared = 100.0f;
        s.BuildRowSpans();
        ASSERT_EQ(22, s.firstRow);
        ASSERT_EQ(42, s.lastRow);
        const struct {
            int row;
            uint8_t visible, interior, needsVertices;
            int32_t outerLeft, innerLeft, innerRight, outerRight;
        } draft[] = {
            // The margin above: from the first row's span, a band of the disc's centre columns.
            {21, 1, 0, 0, 31, 33, -1, 34},
            // The first row: its own span inside, the next row's (28..36) outside.
            {22, 1, 1, 1, 27, 31, 33, 37},
            // Above the centre the neighbour is the row below (24..40), below it the row above.
            {25, 1, 1, 1, 23, 24, 40, 41},
            {32, 1, 1, 1, 21, 21, 43, 43},  // the centre row: its own span only
            {39, 1, 1, 1, 23, 24, 40, 41},
            {42, 1, 1, 1, 27, 31, 33, 37},
        };
        for (const auto& d : draft) {
            const SphereRowSpan& r = s.rowSpans[d.row];
            EXPECT_EQ(d.visible, r.visible) << d.row;
            EXPECT_EQ(d.interior, r.interior) << d.row;
            EXPECT_EQ(best ? d.needsVertices : 0, r.needsVertices) << d.row;
            EXPECT_EQ(d.outerLeft, r.outerLeft) << d.row;
            EXPECT_EQ(d.innerLeft, r.innerLeft) << d.row;
            if (d.innerRight >= 0) {
                EXPECT_EQ(d.innerRight, r.innerRight) << d.row;
            }
            EXPECT_EQ(d.outerRight, r.outerRight) << d.row;
        }
        // The margin below is drawn in draft quality; in best quality only its vertices are needed.
        EXPECT_EQ(best ? 0 : 1, s.rowSpans[43].visible);
        EXPECT_EQ(best ? 1 : 0, s.rowSpans[43].needsVertices);
        EXPECT_EQ(31, s.rowSpans[43].outerLeft);
        EXPECT_EQ(33, s.rowSpans[43].innerLeft);
        EXPECT_EQ(34, s.rowSpans[43].outerRight);
        EXPECT_FALSE(s.rowSpans[20].visible || s.rowSpans[20].needsVertices);
        EXPECT_FALSE(s.rowSpans[44].visible || s.rowSpans[44].needsVertices);
        if (!best)
            continue;
        // Mesh bands of the quads between row y and y + 1.
        const struct {
            int row;
            uint8_t twoBands;
            int32_t first, leftEnd, rightStart, end;
        } mesh[] = {
            {21, 0, 31, 33, -1, 33},  // only the row below is inside
            {22, 0, 27, 37, -1, 37},  // one span a single column: one band over both
            {25, 1, 23, 25, 39, 41},  // with 24..40 below
            {32, 1, 21, 23, 41, 43},  // with 23..41 below
            {39, 1, 24, 26, 38, 40},  // with 26..38 below
            {42, 0, 31, 33, -1, 33},  // only this row is inside
        };
        for (const auto& m : mesh) {
            const SphereRowSpan& r = s.rowSpans[m.row];
            EXPECT_TRUE(r.visible) << m.row;
            EXPECT_EQ(m.twoBands, r.meshTwoBands) << m.row;
            EXPECT_EQ(m.first, r.meshFirst) << m.row;
            EXPECT_EQ(m.leftEnd, r.meshLeftEnd) << m.row;
            if (m.rightStart >= 0) {
                EXPECT_EQ(m.rightStart, r.meshRightStart) << m.row;
            }
            EXPECT_EQ(m.end, r.meshEnd) << m.row;
        }
    }
}

TEST(SphereSupport, WithoutItsLightRecordThePassIsNotUsable)
{
    TestHost host;
    auto card = sphere_test::PositionCard(64, 64);
    Pass p;
    p.source = card.get();
    p.diffuse = 50;
    // The light record is the last thing a lit support without specular allocates.
    const int count = sphere_test::CountBuildAllocations(&host, p);
    ASSERT_GT(count, 0);
    FailingAllocation failing(count - 1);
    auto b = Build(&host, p);
    const SphereSupport& s = *b.support;
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.light, nullptr);
    EXPECT_EQ(host.outOfMemoryAlerts.load(), 1);
    // Nothing is drawn from it.
    pixworld_test::Fill(*b.destination, 0xFF123456u);
    EXPECT_FALSE(b.support->RunSphereGeometry());
    b.support->RunSphereResample(&host, b.destination.get());
    for (uint32_t px : pixworld_test::Pixels(*b.destination))
        ASSERT_EQ(px, 0xFF123456u);
}

TEST(FixedDivisor, GivesTheFixedPointDividesQuotients)
{
    // One divisor per band of the fixed-point divide, numerators across the sphere's range.
    for (int32_t b : {1, 7, 16383, 16384, 40001, 65535, 65536, 200003, 262143, 262144, 900000}) {
        FixedDivisor divisor;
        divisor.Set(b);
        for (int32_t a : {0, 1, -1, 255, -256, 12345, -54321, b - 1, -b, b + b / 100, 1 << 20, -(1 << 22)})
            ASSERT_EQ(divisor.Divide(a), FixedDivide(a, b)) << a << " / " << b;
    }
}
