// The particle grid and the scatter map: layout, density, placing, the target quad, fixed gravity,
// the random divisors, the motion with zoom, drift and bounce, and the gather test.
#include "particles/RenderParticles.h"
#include "particles/ScatterMap.h"
#include "port/LException.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace particle_test;

namespace {

Rect Frame(int w, int h)
{
    return Rect{0, 0, int16_t(h), int16_t(w)};
}

struct MapFixture : ::testing::Test {
    TestHost host;
    Rect bounds = Frame(100, 80);
    PixWorld frame{&bounds};
};

}  // namespace

TEST_F(MapFixture, GridFromCountAndAspect)
{
    const struct {
        int32_t count;
        float aspect;
        int32_t columns, rows;
    } cases[] = {{100, 0.0f, 10, 10}, {100, 4.0f, 20, 5}, {100, 1.5f, 12, 8}, {100, -2.0f, 10, 10}, {1, 0.0f, 1, 1}};
    for (const auto& c : cases) {
        ParticleMap map(&host, frame, c.count, c.aspect, 0, 1.0f);
        EXPECT_EQ(map.columns, c.columns) << c.aspect;
        EXPECT_EQ(map.rows, c.rows) << c.aspect;
        EXPECT_EQ(map.cellCount, c.columns * c.rows);
        EXPECT_EQ(map.frameWidth, 100 * 256);
        EXPECT_EQ(map.frameHeight, 80 * 256);
    }
}

TEST_F(MapFixture, CellAndTileSizes)
{
    // 100 / 10 + margin 2 + 1 = 13 wide: 12 pixels; 80 / 10 + 3 = 11 high: 10 pixels.
    ParticleMap plain(&host, frame, 100, 0.0f, 2, 1.0f);
    EXPECT_EQ(plain.cellWidth, 12 * 256);
    EXPECT_EQ(plain.cellHeight, 10 * 256);
    EXPECT_EQ(plain.tileWidth, plain.cellWidth);
    // A margin wider than the frame is cut to it; a cell is never under two pixels.
    ParticleMap wide(&host, frame, 100, 0.0f, 500, 1.0f);
    EXPECT_EQ(wide.cellWidth, 99 * 256);
    EXPECT_EQ(wide.cellHeight, 79 * 256);
    ParticleMap tiny(&host, frame, 10000, 0.0f, -5, 1.0f);
    EXPECT_EQ(tiny.cellWidth, 256);
    // A tile scale of 0.01 keeps at least one pixel.
    ParticleMap scaled(&host, frame, 100, 0.0f, 2, 0.01f);
    EXPECT_EQ(scaled.tileWidth, 256);
    EXPECT_EQ(scaled.tileHeight, 256);
    ParticleMap half(&host, frame, 100, 0.0f, 2, 0.5f);
    EXPECT_EQ(half.tileWidth, 6 * 256);
}

TEST_F(MapFixture, PlaceKeepsWholePixels)
{
    ParticleMap map(&host, frame, 100, 0.0f, 0, 1.0f);
    ScatterParticle p;
    p.x = 77;
    p.Place(1000, -1, &map);
    EXPECT_EQ(p.homeX, 768);
    EXPECT_EQ(p.homeY, -256);
    EXPECT_EQ(p.x, 77);
    EXPECT_EQ(p.map, &map);
}

TEST_F(MapFixture, DensityRescalesTheGrid)
{
    // 1200 particles at aspect 4/3 make a 40 x 30 grid.
    const struct {
        float density;
        int32_t columns, rows;
    } cases[] = {{1.0f, 40, 30}, {0.25f, 10, 7}, {0.01f, 1, 1}, {4.0f, 80, 60}};
    for (const auto& c : cases) {
        ScatterMap map(&host, frame, 1200, 4.0f / 3.0f, 0, c.density, 1.0f);
        ASSERT_EQ(map.columns, 40);
        map.ResetParticles();
        EXPECT_EQ(map.columns, c.columns) << c.density;
        EXPECT_EQ(map.rows, c.rows) << c.density;
        EXPECT_EQ(map.cellCount, c.columns * c.rows);
        ASSERT_NE(map.particles, nullptr);
        EXPECT_EQ(map.jobCount, 1);
    }
}

TEST_F(MapFixture, ParticlesSitOnTheirCells)
{
    ScatterMap map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f);
    map.ResetParticles();
    // Spacing 100 x 256 / 10 = 2560 and 80 x 256 / 10 = 2048.
    const ScatterParticle& p = map.particles[3 * 10 + 7];
    EXPECT_EQ(p.homeX, 7 * 2560);
    EXPECT_EQ(p.homeY, 3 * 2048);
    EXPECT_EQ(p.map, &map);

    // Spacing below one 24.8 unit is raised to 1: 2 pixels over 1000 columns.
    Rect narrow = Frame(2, 2);
    PixWorld small(&narrow);
    ScatterMap crowded(&host, small, 1000, 1000.0f, 0, 1.0f, 1.0f);
    ASSERT_EQ(crowded.columns, 1000);
    crowded.ResetParticles();
    ASSERT_NE(crowded.particles, nullptr);
    EXPECT_EQ(crowded.particles[999].homeX, 999 & ~255);
}

TEST_F(MapFixture, TargetQuad)
{
    ScatterMap map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f);
    map.alpha = 255;
    map.centreX = 50 * 256;
    map.centreY = 40 * 256;
    map.motionMode = 1;
    ASSERT_TRUE(map.ComputeTargetQuad(Frame(100, 80)));
    EXPECT_EQ(map.targetQuad[2].h, 100.0f);
    EXPECT_EQ(map.zoomTargetX, (0 + 100) * 128);
    EXPECT_EQ(map.zoomTargetY, (0 + 80) * 128);

    map.zoom = 0.5f;
    ASSERT_TRUE(map.ComputeTargetQuad(Frame(100, 80)));
    EXPECT_EQ(map.targetQuad[0].v, 20.0f);
    EXPECT_EQ(map.targetQuad[0].h, 25.0f);
    EXPECT_EQ(map.targetQuad[2].v, 60.0f);
    EXPECT_EQ(map.targetQuad[2].h, 75.0f);
    EXPECT_EQ(map.zoomTargetX, 12800);
    EXPECT_EQ(map.zoomTargetY, 10240);

    // Nothing to draw at alpha 0; an orbit mode has scaled the zoom all the same.
    map.alpha = 0;
    map.motionMode = 4;
    map.orbitRadiusScale = 8192;
    EXPECT_FALSE(map.ComputeTargetQuad(Frame(100, 80)));
    EXPECT_EQ(map.zoom, 1.0f);
    // An empty target with a zoom has nothing to draw either.
    map.alpha = 255;
    map.motionMode = 1;
    map.zoom = 0.5f;
    EXPECT_FALSE(map.ComputeTargetQuad(Frame(0, 80)));
}

TEST_F(MapFixture, FixedGravity)
{
    ScatterMap map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f);
    const struct {
        double step, angle;
        int32_t x, y;
    } cases[] = {{1000.0, 0.0, -2000, 0}, {0.5, 0.0, 1, 0}, {100000.0, 0.0, 0, 0}, {0.0, 1.0, 0, 0}};
    for (const auto& c : cases) {
        map.gravityStep = c.step;
        map.gravityAngle = c.angle;
        map.ComputeFixedGravity();
        EXPECT_EQ(map.gravityStepX, c.x) << c.step;
        EXPECT_EQ(map.gravityStepY, c.y) << c.step;
    }
    // A gravity step of 0.00001 or less is none at all.
    map.ResetParticles();
    map.InitParticles(0, 0, 100, 1, 0, 0, 0.0, 1, 0, 0, 0.00001, 0.0, 1.0f, 1.0f);
    EXPECT_EQ(map.gravityStep, 0.0);
    EXPECT_EQ(map.gravityStepX, 0);
    EXPECT_EQ(map.gravityStepY, 0);
}

TEST_F(MapFixture, RandomSpeedStepStraysAroundTheStepAndIsNeverZero)
{
    ScatterMap map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f);
    map.speedVariance = 0;
    map.speedStep = 777;
    EXPECT_EQ(map.RandomSpeedStep(), 777);
    map.speedStep = 0;
    EXPECT_EQ(map.RandomSpeedStep(), 1);
    // a = 128 x 1000 = 128000: o = (r x (a >> 8)) / 32767, result 1000 + 250 - o.
    map.speedVariance = 128;
    map.speedStep = 1000;
    for (int32_t r : {0, 1, 16383, 32767}) {
        SeedForNextDraw(r);
        EXPECT_EQ(map.RandomSpeedStep(), 1000 + 250 - r * 500 / 32767) << r;
    }
    // a = 512 x 100000 > 2^24: o = ((a >> 8) / 32767) x r.
    map.speedVariance = 512;
    map.speedStep = 100000;
    SeedForNextDraw(32767);
    EXPECT_EQ(map.RandomSpeedStep(), 100000 + 100000 - (200000 / 32767) * 32767);
    // Negative products go through the small form and still never answer 0.
    map.speedVariance = 2;
    map.speedStep = -1;
    for (int32_t r = 0; r < 32768; r += 97) {
        SeedForNextDraw(r);
        ASSERT_NE(map.RandomSpeedStep(), 0);
    }
}

TEST_F(MapFixture, RandomSpeedStepOfASlowSpeedDoesNotWrap)
{
    // Speed 0 (step 2560000) with Variance 33 (3.3 x 256 = 844): a = 2160640000, past 2^31, so
    // o = ((a >> 8) / 32767) x r = 257 r and the step is 2560000 + 4220000 - 257 r.
    ScatterMap map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f);
    map.speedVariance = 844;
    map.speedStep = 2560000;
    for (int32_t r : {0, 1, 9999, 32767}) {
        SeedForNextDraw(r);
        EXPECT_EQ(map.RandomSpeedStep(), 6780000 - 257 * r) << r;
    }
    // Products beyond any period hold at the largest magnitude one has.
    map.speedVariance = 0x7FFFFFFF;
    map.speedStep = 0x7FFFFFFF;
    SeedForNextDraw(0);
    EXPECT_EQ(map.RandomSpeedStep(), 0x7FFFFFFF);
    map.speedStep = -0x7FFFFFFF;
    SeedForNextDraw(0);
    EXPECT_EQ(map.RandomSpeedStep(), -0x7FFFFFFF);
}

TEST_F(MapFixture, RandomSpeedStepOfProductsPast32Bits)
{
    // step = speedStep + (a >> 9) - o, a = variance x step, worked by hand at each size of a.
    const struct {
        int32_t variance, step, r, expected;
    } cases[] = {
        // a = -2000: o = ((r a) / 32767) >> 8, truncated then floored: -2000 >> 8 = -8, -1000 >> 8 = -4.
        {2, -1000, 32767, -1000 - 4 + 8},
        {2, -1000, 16384, -1000 - 4 + 4},
        // a = -2^32, below 32 bits: (r a) / 32767 is a itself at r = 32767 (o = -2^24), and
        // -131076 at r = 1 (o = -513); a >> 9 = -2^23.
        {-65536, 65536, 32767, 65536 - 8388608 + 16777216},
        {-65536, 65536, 1, 65536 - 8388608 + 513},
        // a = 2^40, a >> 8 = 2^32 past 32 bits: 2^32 / 32767 = 131076, o = 131076 r; a >> 9 = 2^31.
        {1048576, 1048576, 16384, 983040},
        {1048576, 1048576, 32767, -2146435068},
    };
    ScatterMap map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f);
    for (const auto& c : cases) {
        map.speedVariance = c.variance;
        map.speedStep = c.step;
        SeedForNextDraw(c.r);
        EXPECT_EQ(map.RandomSpeedStep(), c.expected) << c.variance << " " << c.step << " " << c.r;
    }
}

TEST_F(MapFixture, DefaultsOfTheRenderEntry)
{
    // 40 particles at XY Ratio 500: aspect about 1.178 and a 6 x 6 grid.
    const float aspect = ParticleGridAspect(500.0f, 40);
    EXPECT_NEAR(aspect, 1.178, 0.001);
    ParticleMap map(&host, frame, 40, aspect, 1, 1.0f);
    EXPECT_EQ(map.columns, 6);
    EXPECT_EQ(map.rows, 6);
    EXPECT_EQ(ParticleGridAspect(0.5f, 40), 1.0f);
    EXPECT_NEAR(ParticleGridAspect(10000.0f, 40), 26.66, 0.01);
    EXPECT_NEAR(ParticleGridAspect(-10000.0f, 40), 0.0375, 0.0001);
    EXPECT_EQ(ParticleGridAspect(500.0f, 1), 0.0f);
    EXPECT_EQ(ParticleBasePeriod(0.0f, 720), 2560000);
    EXPECT_EQ(ParticleBasePeriod(500.0f, 64), 80000);
    EXPECT_EQ(ParticleBasePeriod(5000.0f, 32767 * 8), 1);
}

TEST_F(MapFixture, BlurRadiusForDepth)
{
    ParticleMap map(&host, frame, 100, 0.0f, 0, 1.0f);
    PixWorld none;
    map.PrepareShape(&host, none, false, 0, 0, 0.0f, 1000.0f, 0, 0);
    // Tile 10 x 8, image one more each way: m = 11.
    ASSERT_EQ(map.imageWidth, 11);
    ASSERT_EQ(map.imageHeight, 9);
    EXPECT_EQ(map.BlurRadiusForDepth(1000), 0);
    EXPECT_EQ(map.BlurRadiusForDepth(5000), 0);
    EXPECT_EQ(map.BlurRadiusForDepth(0), int32_t(10.0L * 65536.0L * (long double)0.33333334f));
    EXPECT_EQ(map.BlurRadiusForDepth(500), int32_t(0.5L * 10.0L * 65536.0L * (long double)0.33333334f));
}

// One particle over a 100 x 80 frame: a cell of 99 x 79 pixels, the tile that times the scale and
// the image one pixel more each way. An image whose pixels do not count in an int32 is never
// made: the map is no longer ok (nothing is drawn) and the host hears of the memory once.
TEST_F(MapFixture, ParticleImagesTooLargeForTheirCountAreRefused)
{
    const struct {
        float scale;
        bool ok;
        int32_t width, height;
    } cases[] = {
        {5.0f, true, 496, 396},
        {5000.0f, false, 0, 0},  // 495001 x 395001 pixels
        {1e9f, false, 0, 0},     // a tile far past 24.8
    };
    const Rect shapeBounds = Frame(2, 2);
    PixWorld shape(&shapeBounds);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        host.outOfMemoryAlerts = 0;
        ParticleMap map(&host, frame, 1, 0.0f, 0, c.scale);
        map.PrepareShape(&host, shape, true, 1, 0, 0.0f, 1000.0f, 0, 0);
        EXPECT_EQ(map.ok != 0, c.ok);
        EXPECT_EQ(map.imageWidth, c.width);
        EXPECT_EQ(map.imageHeight, c.height);
        EXPECT_EQ(map.imagePixelCount, c.width * c.height);
        EXPECT_EQ(map.alphaMap.ready != 0, c.ok);
        EXPECT_EQ(host.outOfMemoryAlerts.load(), c.ok ? 0 : 1);
    }
    // The alpha map alone refuses a mask it cannot index, as memory not to be had.
    ParticleAlphaMap mask(&host);
    try {
        mask.Build(shape, 70000, 70000, 1, 0, 0);
        ADD_FAILURE() << "built";
    } catch (const LException& e) {
        EXPECT_EQ(e.GetErrorCode(), memFullErr);
    }
    EXPECT_EQ(mask.ready, 0);
}

namespace {

struct MotionFixture : MapFixture {
    MotionFixture() : map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f)
    {
        map.ResetParticles();
        p = &map.particles[0];
        p->homeX = 10 * 256;
        p->homeY = 20 * 256;
    }
    ScatterMap map;
    ScatterParticle* p = nullptr;
};

}  // namespace

TEST_F(MotionFixture, LinearMotionZoomAndDrift)
{
    p->stepX = 100;
    p->stepY = -50;
    p->MoveLinear(1000);
    EXPECT_EQ(p->x, 10 * 256 + 10);
    EXPECT_EQ(p->y, 20 * 256 - 20);
    // Zoom 0.5 about the frame's middle onto a target.
    map.zoom = 0.5f;
    map.zoomTargetX = 1000;
    map.zoomTargetY = 2000;
    p->MoveLinear(0);
    EXPECT_EQ(p->x, int32_t(float(10 * 256 - 50 * 256) * 0.5f) + 1000);
    EXPECT_EQ(p->y, int32_t(float(20 * 256 - 40 * 256) * 0.5f) + 2000);
    map.zoom = 1.0f;
    map.drift = 900;
    p->driftStepX = 30;
    p->driftStepY = -300;
    p->MoveLinear(0);
    EXPECT_EQ(p->x, 10 * 256 + 30);
    EXPECT_EQ(p->y, 20 * 256 - 3);
}

// The travel is the quotient truncated toward zero, a step of 0 travels nothing and a step of -1
// negates with wrapping, on each axis alone whatever the other's step.
TEST_F(MotionFixture, LinearTravelIsTheTruncatedQuotient)
{
    const struct {
        int32_t time, stepX, stepY, dx, dy;
    } cases[] = {
        {1000, 7, -7, 142, -142},
        {-1000, 7, 3, -142, -333},
        {2147483647, 2, -2, 1073741823, -1073741823},
        {-2147483647 - 1, 1, 65536, -2147483647 - 1, -32768},
        {-2147483647 - 1, -1, 3, -2147483647 - 1, -715827882},
        {1000, 0, 999, 0, 1},
        {7, -1, 0, -7, 0},
        {65535000, 2147483647, -2560000, 0, -25},
    };
    for (const auto& c : cases) {
        p->stepX = c.stepX;
        p->stepY = c.stepY;
        p->MoveLinear(c.time);
        EXPECT_EQ(p->x, int32_t(uint32_t(10 * 256) + uint32_t(c.dx))) << c.time << " / " << c.stepX;
        EXPECT_EQ(p->y, int32_t(uint32_t(20 * 256) + uint32_t(c.dy))) << c.time << " / " << c.stepY;
    }
}

TEST_F(MotionFixture, BounceReflectsAtBothWalls)
{
    // frameWidth - cellWidth = 10 pixels.
    map.frameWidth = 20 * 256;
    map.cellWidth = 10 * 256;
    map.bounce = 1;
    p->homeY = 0;
    p->stepY = 1;
    const struct {
        int32_t from, to;
    } cases[] = {{12 * 256, 8 * 256}, {-3 * 256, 3 * 256}, {23 * 256, 3 * 256}, {5 * 256, 5 * 256}, {10 * 256, 10 * 256}};
    for (const auto& c : cases) {
        p->homeX = c.from;
        p->stepX = 2147483647;
        p->MoveLinear(0);
        EXPECT_EQ(p->x, c.to) << c.from;
    }
    // No range on an axis: no reflection there, and no endless loop.
    map.cellWidth = map.frameWidth;
    p->homeX = -7 * 256;
    p->MoveLinear(0);
    EXPECT_EQ(p->x, -7 * 256);
}

TEST_F(MotionFixture, OrbitFromTheSineTable)
{
    map.InitParticles(0, 0, 100, 4, 50 * 256, 40 * 256, 0.0, 1, 0, 0, 0.0, 0.0, 1.0f, 1.0f);
    p->orbitRadius = 2560;
    p->stepX = 1000;
    p->stepY = 0;   // start at 0 degrees
    p->MoveOrbit(0);
    // cos 0 = 65536: ((65536 >> 5) x 2560) >> 11 = 2560; sin 0 = 0.
    EXPECT_EQ(p->x, 2560 + 50 * 256);
    EXPECT_EQ(p->y, 40 * 256);
    p->stepY = 23040;   // 90 degrees
    p->MoveOrbit(0);
    EXPECT_EQ(p->x, 50 * 256);
    EXPECT_EQ(p->y, 2560 + 40 * 256);
}

TEST_F(MotionFixture, GatherTest)
{
    map.centreX = 50 * 256;
    map.centreY = 40 * 256;
    p->homeX = 10 * 256;
    p->homeY = 10 * 256;
    p->stepX = p->stepY = 1000;
    p->x = 60 * 256;   // crossed on x
    p->y = 20 * 256;   // not on y
    map.gatherTest = 0;
    EXPECT_TRUE(p->IsVisible());
    map.gatherTest = 1;
    EXPECT_TRUE(p->IsVisible());
    p->y = 45 * 256;
    EXPECT_FALSE(p->IsVisible());
    p->y = 20 * 256;
    p->stepY = 1280000;   // barely moves on y
    EXPECT_FALSE(p->IsVisible());
}

TEST_F(MapFixture, StraightVelocityAtTheDefaultDirectionTravelsHorizontally)
{
    ScatterMap map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f);
    map.ResetParticles();
    const double angle = 6.28318530718 * 90.0 / 360.0 + 4.7123889803850005;
    map.InitParticles(3, 0, 80000, 1, 0, 0, angle, 1, 0, 0, 0.0, 0.0, 1.0f, 1.0f);
    for (int32_t i = 0; i < map.cellCount; ++i) {
        EXPECT_EQ(map.particles[i].stepY, INT32_MIN);
        EXPECT_EQ(map.particles[i].stepX, 80000);
    }
}
