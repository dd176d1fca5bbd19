/*
 * Checks what the CylinderSupport constructor derives from its arguments: fixed-point angles, mesh
 * modes, the centre, the work image for rotation, the effective source span and the field scaling.
 * Most tests change a few CylinderArgs, build a CylinderFixture and read the support's public
 * fields; no drawing is done. The last tests cover failure and call the constructor directly where
 * the fixture cannot pass the needed host or sampler. A failed allocation is expected to leave an
 * object with ok false and one alert, while a null host throws.
 */
#include "tests/mapping/CylinderTestSupport.h"
#include "imaging/SampledPixWorld.h"
#include "tests/support/AllocationFailure.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CylinderSupport, SpinAndTiltInFixedPoint)
{
    struct {
        float spin;
        // Radians in 16.16: 180 degrees is pi x 65536 = 205887.4, kept as 205887. Whole turns do
        // not all give 0: -360 is expected as one full positive turn, 720 as none.
        int32_t angleOffset;
    } spins[] = {{-360, 411774}, {720, 0}, {180, 205887}, {0, 0}};
    for (const auto& s : spins) {
        CylinderArgs a;
        a.spin = s.spin;
        CylinderFixture f(a);
        EXPECT_EQ(s.angleOffset, f.support->angleOffset) << s.spin;
    }
    struct {
        float tilt;
        // Fractions are cut, not rounded: cos 30 degrees x 65536 is 56755.8 and gives 56755.
        int32_t cos16, sin16;
    } tilts[] = {{0, 65536, 0}, {30, 56755, 32768}, {90, 0, 65536}};
    for (const auto& t : tilts) {
        CylinderArgs a;
        a.tilt = t.tilt;
        CylinderFixture f(a);
        EXPECT_EQ(t.cos16, f.support->cosTilt16) << t.tilt;
        EXPECT_EQ(t.sin16, f.support->sinTilt16) << t.tilt;
    }
}

TEST(CylinderSupport, ArgumentsLandInTheirFields)
{
    // Distinct values per argument pin the order of the long argument list.
    CylinderArgs a;
    a.tileMode = 4;
    a.tilt = 2;
    a.size = 1.5f;
    a.vScale = 0.5f;
    a.perspective = 3;
    a.wrapAmount = 0.75f;
    a.insideView = true;
    a.vOffset = 7;
    a.ambient = 11;
    a.diffuse = 12;
    a.specular = 13;
    a.lightColour = 0x11223344;
    a.lightX = 14;
    a.lightY = 15;
    a.lightZ = 16;
    a.shininess = 17;
    a.specularMode = 1;
    a.cropLeft = 1;
    a.cropTop = 2;
    // The half shows that cropRight keeps its fraction while cropRightInt drops it.
    a.cropRight = 60.5f;
    a.cropBottom = 61;
    a.compositeOver = true;
    a.opacity = 200;
    CylinderFixture f(a);
    const CylinderSupport& s = *f.support;
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(4, s.tileMode);
    EXPECT_FALSE(s.tiled);
    EXPECT_EQ(2.0f, s.tilt);
    EXPECT_EQ(1.5f, s.size);
    EXPECT_EQ(0.5f, s.vScaleRows);
    EXPECT_EQ(3.0f, s.perspective);
    EXPECT_EQ(0.75f, s.wrapAmount);
    EXPECT_TRUE(s.insideView);
    EXPECT_EQ(7.0f, s.vOffset);
    EXPECT_EQ(11.0f, s.ambient);
    EXPECT_EQ(12.0f, s.diffuse);
    EXPECT_EQ(13.0f, s.specular);
    EXPECT_EQ(0x11223344u, s.lightColour);
    EXPECT_EQ(14.0f, s.lightX);
    EXPECT_EQ(15.0f, s.lightY);
    EXPECT_EQ(16.0f, s.lightZ);
    EXPECT_EQ(17.0f, s.shininess);
    EXPECT_EQ(1, s.specularMode);
    EXPECT_EQ(1.0f, s.cropLeft);
    EXPECT_EQ(2.0f, s.cropTop);
    EXPECT_EQ(60.5f, s.cropRight);
    EXPECT_EQ(60, s.cropRightInt);
    EXPECT_EQ(61.0f, s.cropBottom);
    // The request survives here because there is neither a sub-pixel centre nor a rotation; the
    // tests below show each of those clearing it.
    EXPECT_TRUE(s.compositeOver);
    EXPECT_EQ(200, s.opacity);
    // 1 / 0.5 = 2.0 in 20.12.
    EXPECT_EQ(8192, s.vStep4096);
    // The offset in 24.8 fixed point: 7 becomes 1792.
    EXPECT_EQ(7 * 256, s.vOffset256);
    // tileMode 4, partial wrap.
    EXPECT_EQ(0, s.meshEdgeMode);
    EXPECT_EQ(3, s.meshBoundsMode);
}

TEST(CylinderSupport, MeshModesFollowTileModeAndWholeWrap)
{
    struct {
        uint8_t tileMode;
        float wrap;
        // The pair 1.0 and 0.999 shows that a wrap just short of whole already counts as partial.
        // Tile modes 0, 2 and 4 change with it; modes 1 and 3 are tried at one wrap each.
        uint8_t edge, bounds;
    } cases[] = {{0, 1.0f, 1, 2}, {0, 0.999f, 0, 3}, {1, 0.5f, 1, 2}, {2, 1.0f, 0, 2},
                 {2, 0.5f, 1, 2}, {3, 1.0f, 0, 3}, {4, 1.0f, 3, 2}, {4, 0.5f, 0, 3}};
    for (const auto& c : cases) {
        CylinderArgs a;
        a.tileMode = c.tileMode;
        a.wrapAmount = c.wrap;
        CylinderFixture f(a);
        EXPECT_EQ(c.edge, f.support->meshEdgeMode) << int(c.tileMode) << " " << c.wrap;
        EXPECT_EQ(c.bounds, f.support->meshBoundsMode) << int(c.tileMode) << " " << c.wrap;
    }
}

TEST(CylinderSupport, CentreFromAnchorOrRoundedOffset)
{
    struct {
        int width;
        float offsetH, offsetV;
        bool meshSampling;
        int32_t column;
        bool subPixel;
        // What rounding leaves over: width 101 has its middle at 50.5, the offset makes it 50.52,
        // and 50.52 - 51 = -0.48. Without mesh sampling the offset is ignored and the integer
        // anchor stands.
        float fractionH;
    } cases[] = {
        {101, 0.005f, -0.01f, true, 50, false, 0.0f},  // near zero: the integer anchor
        {101, 0.02f, 0.0f, true, 51, true, -0.48f},     // 50.52 rounds to 51
        {100, 0.25f, 0.0f, true, 50, true, 0.25f},
        {100, 0.25f, 0.0f, false, 50, false, 0.0f},
    };
    for (const auto& c : cases) {
        CylinderArgs a;
        a.destWidth = c.width;
        a.destHeight = 40;
        a.centreOffsetH = c.offsetH;
        a.centreOffsetV = c.offsetV;
        a.meshSampling = c.meshSampling;
        a.compositeOver = true;
        CylinderFixture f(a);
        EXPECT_EQ(c.column, f.support->centreColumn) << c.width << " " << c.offsetH;
        EXPECT_EQ(20, f.support->centreRow);
        EXPECT_EQ(c.subPixel, f.support->subPixel);
        EXPECT_NEAR(c.fractionH, f.support->fractionH, 1e-4);
        // Compositing is asked for in every case and must be dropped exactly where the centre is
        // sub-pixel.
        EXPECT_EQ(!c.subPixel, f.support->compositeOver);
        // Mesh points are pixel corners, so there is one more of them than pixels each way: 101
        // columns of pixels need 102.
        EXPECT_EQ(c.width + 1, f.support->columns);
        EXPECT_EQ(41, f.support->meshRows);
    }
}

TEST(CylinderSupport, RotationRendersIntoAGrownWorkImage)
{
    CylinderArgs a;
    a.destWidth = 100;
    a.destHeight = 50;
    a.rotation = 90;
    a.lightX = 60;  // 10 right of the centre (50, 25)
    a.lightY = 25;
    a.compositeOver = true;
    CylinderFixture f(a);
    const CylinderSupport& s = *f.support;
    ASSERT_TRUE(s.ok);
    ASSERT_NE(nullptr, s.outputWorld);
    // Corners turned by 90 degrees about (25, 50): rows -25 .. 75, columns 25 .. 75, grown by 3;
    // cos 90 degrees in single precision is not 0, so floor and ceiling may take one more.
    Rect work;
    s.outputWorld->GetBounds(&work);
    EXPECT_GE(s.workTop, -29);
    EXPECT_LE(s.workTop, -28);
    EXPECT_GE(s.workLeft, 21);
    EXPECT_LE(s.workLeft, 22);
    EXPECT_EQ(s.workTop, work.top);
    EXPECT_EQ(s.workLeft, work.left);
    EXPECT_GE(work.bottom, 78);
    EXPECT_LE(work.bottom, 79);
    EXPECT_EQ(work.bottom - work.top + 1, s.meshRows);
    EXPECT_EQ(work.right - work.left + 1, s.columns);
    // The centre is counted from the work image's corner, not the destination's: with workTop -28
    // the centre row is 25 + 28 = 53.
    EXPECT_EQ(25 - s.workTop, s.centreRow);
    EXPECT_EQ(50 - s.workLeft, s.centreColumn);
    EXPECT_FALSE(s.compositeOver);
    // The light turns the other way: 10 columns right becomes 10 rows down.
    EXPECT_NEAR(float(s.centreColumn), s.lightX, 1e-3);
    EXPECT_NEAR(float(s.centreRow) + 10.0f, s.lightY, 1e-3);

    CylinderArgs b;
    CylinderFixture upright(b);
    // Without rotation no work image is made.
    EXPECT_EQ(nullptr, upright.support->outputWorld);
}

TEST(CylinderSupport, EffectiveSourceBlendsCropAndWholeByWrap)
{
    CylinderArgs a;
    a.wrapAmount = 0.5f;
    a.cropLeft = 8;
    a.cropRight = 40;
    CylinderFixture f(a);
    // E.left = 4, E.right = 20 + 32 = 52: centred on 28, extent 48 of 64.
    EXPECT_EQ(28 * 256, f.support->uOrigin);
    EXPECT_EQ(4 * 256, f.support->uTileOrigin);
    // The period equals the crop's own width, 40 - 8 = 32, not the blended extent of 48 that
    // cropRatio is taken from.
    EXPECT_EQ(32 * 256, f.support->uTilePeriod);
    EXPECT_FLOAT_EQ(0.75f, f.support->cropRatio);

    CylinderArgs b;
    b.cropRight = 63.995f;  // within 0.01 of the whole: centred on the source
    CylinderFixture g(b);
    // The crop's plain midpoint, 31.9975, would be 8191.36 in 24.8, short of the 8192 expected
    // here.
    EXPECT_EQ(32 * 256, g.support->uOrigin);
}

TEST(CylinderSupport, AllocationFailures)
{
    CylinderArgs a;
    // Counted by a trial run, so the index of the last allocation need not be written down and
    // kept up to date.
    const int count = CountAllocations([&] { CylinderFixture f(a); });
    // With at least four allocations, index 0 cannot be one of the last three, so the two blocks
    // below fail in different places.
    ASSERT_GT(count, 3);
    {
        // The first allocation belongs to the mesh: one alert.
        FailingAllocation fail(0);
        // Built while the failure is armed, since the allocations under test happen in the
        // constructor. Each fixture has its own host, so the alert count starts again from zero in
        // the next block.
        CylinderFixture f(a);
        EXPECT_FALSE(f.support->ok);
        EXPECT_EQ(1, f.host->outOfMemoryAlerts.load());
    }
    {
        // The last three are the per-column arrays: one alert.
        FailingAllocation fail(count - 1);
        CylinderFixture f(a);
        EXPECT_FALSE(f.support->ok);
        EXPECT_EQ(1, f.host->outOfMemoryAlerts.load());
    }
}

TEST(CylinderSupport, NullHostThrows)
{
    auto source = pixworld_test::FilledWorld(8, 8, 0);
    const Point anchor = {4, 4};
    // Called directly because CylinderFixture replaces a null host with one of its own.
    EXPECT_ANY_THROW(CylinderSupport(nullptr, nullptr, anchor, true, source.get(), source.get(), 0, 0, 0, 1, 1, 0, 1,
                                     false, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, false, 255, 0));
}

TEST(CylinderSupport, FieldSamplerDoublesTheVerticalMapping)
{
    // A sampler made with the field flag: one destination row stands for two frame rows.
    for (uint8_t field : {0, 1}) {
        TestHost host;
        auto source = pixworld_test::FilledWorld(64, 64, 0xFF808080);
        auto destination = pixworld_test::FilledWorld(128, 96, 0);
        SampledPixWorld sampler(*source, 64, 64, field, SampledPixWorld::kAreaSampling);
        const Point anchor = {48, 64};
        // Built by hand, as the fixture passes no sampler. The sampler and images are declared
        // before the support and so outlive it.
        CylinderSupport s(&host, &sampler, anchor, true, source.get(), destination.get(), 0, 0, 0, 1, 0.5f, 0, 1,
                          false, 7, 100, 0, 0, 0xFFFFFFFF, 64, 48, -100, 10, 0, 0, 0, 0, 0, 64, 64, false, 255, 0);
        ASSERT_TRUE(s.ok);
        // With the field flag the row quantities double: vScale 0.5 becomes 1.0 and vOffset 7
        // becomes 14.
        const float k = field ? 2.0f : 1.0f;
        EXPECT_EQ(s.fieldMode, field != 0);
        EXPECT_EQ(s.centreRowF, float(s.centreRow) * k);
        EXPECT_EQ(s.vScaleRows, 0.5f * k);
        EXPECT_EQ(s.vOffsetRows, 7.0f * k);
    }
}
