// The particle passes on the worker pool: the set-up job's draws, the split of the particles among
// the jobs, the frame compositing and its failures, and whole renders with and without a pool.
#include "imaging/JobBatch.h"
#include "imaging/WorkerPool.h"
#include "particles/ParticleJobs.h"
#include "particles/RenderParticles.h"
#include "particles/ScatterMap.h"
#include "particles/SweepOrder.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <vector>

using namespace particle_test;

namespace {

Rect Frame(int w, int h)
{
    return Rect{0, 0, int16_t(h), int16_t(w)};
}

// The particle fields the set-up writes, particle by particle.
std::vector<int32_t> MotionFields(const ScatterMap& map)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < map.cellCount; ++i) {
        const ScatterParticle& p = map.particles[i];
        out.insert(out.end(), {p.stepX, p.stepY, p.driftStepX, p.driftStepY, p.orbitRadius});
    }
    return out;
}

}  // namespace

TEST(InitScatterList, DrawsPerParticle)
{
    const struct {
        uint8_t motion, gravity;
        int32_t draws;
    } cases[] = {{0, 0, 4}, {1, 0, 3}, {2, 2, 1}, {0, 1, 2}, {4, 3, 1}};
    for (const auto& c : cases) {
        InitScatterList job;
        job.Set(0, 1, nullptr, 0, c.motion, c.gravity);
        EXPECT_EQ(job.drawsPerParticle, c.draws);
    }
    // Without a particle array the job fails, after its skip.
    InitScatterList job;
    job.Set(2, 3, nullptr, 7, 0, 0);
    job.Run();
    EXPECT_TRUE(job.failed);
}

TEST(InitScatterList, ParticlesGetTheSameDrawsWhateverTheSplit)
{
    TestHost host;
    Rect r = Frame(64, 48);
    PixWorld frame(&r);
    for (uint8_t motion = 0; motion <= 5; ++motion) {
        for (uint8_t gravity = 0; gravity <= 3; ++gravity) {
            ScatterMap map(&host, frame, 30, 10.0f / 3.0f, 0, 1.0f, 1.0f);
            map.ResetParticles();
            ASSERT_EQ(map.columns, 10);
            ASSERT_EQ(map.rows, 3);
            map.InitParticles(42, 300, 5000, motion, 20 * 256, 30 * 256, 0.7, gravity, 50 * 256, 10 * 256, 3000.0,
                              2.0, 1.5f, 0.5f);
            const std::vector<int32_t> whole = MotionFields(map);
            for (int32_t n : {2, 4, 8}) {
                for (int32_t i = 0; i < map.cellCount; ++i)
                    map.particles[i] = ScatterParticle();
                for (int32_t i = 0; i < map.cellCount; ++i)
                    map.particles[i].Place(map.particles[i].homeX, 0, &map);
                map.ResetParticles();
                // Jobs run in reverse order, each on this thread after other draws.
                for (int32_t j = n - 1; j >= 0; --j) {
                    int32_t first, last;
                    ScatterMap::PassRange(map.cellCount, n, j, &first, &last);
                    InitScatterList job;
                    job.Set(first, last, &map, 42, motion, gravity);
                    NextReferenceRandom();
                    job.Run();
                    ASSERT_FALSE(job.failed);
                }
                EXPECT_EQ(MotionFields(map), whole) << int(motion) << "/" << int(gravity) << " in " << n;
            }
        }
    }
}

TEST(SetUpScatterList, ARunThatClaimsItsLinesWritesOnlyItsOwnParticles)
{
    // A run on the pool first stores into each cache line of its particles; its neighbours' runs
    // may be writing theirs at once, so no byte outside its own may change, while its particles
    // come out as an unclaimed run makes them.
    TestHost host;
    Rect r = Frame(64, 48);
    PixWorld frame(&r);
    ScatterMap map(&host, frame, 30, 10.0f / 3.0f, 0, 1.0f, 1.0f);
    map.ResetParticles();
    ASSERT_EQ(map.cellCount, 30);
    map.InitParticles(42, 300, 5000, 0, 20 * 256, 30 * 256, 0.7, 1, 50 * 256, 10 * 256, 3000.0, 2.0, 1.5f, 0.5f);
    SetUpScatterList whole;
    whole.Set(0, map.cellCount, 1600.0f, 4096.0f, &map, 42, 0, 1);
    whole.Run();
    ASSERT_FALSE(whole.failed);
    const std::vector<int32_t> made = MotionFields(map);
    // Runs whose ends fall at several places within a cache line.
    const int32_t runs[][2] = {{7, 19}, {1, 2}, {0, 30}, {13, 14}, {29, 30}};
    for (const auto& run : runs) {
        unsigned char* bytes = reinterpret_cast<unsigned char*>(map.particles);
        const size_t size = sizeof(ScatterParticle) * size_t(map.cellCount);
        std::memset(bytes, 0xA5, size);
        SetUpScatterList job;
        job.Set(run[0], run[1], 1600.0f, 4096.0f, &map, 42, 0, 1);
        job.claimLines = 1;
        job.Run();
        ASSERT_FALSE(job.failed);
        const size_t from = sizeof(ScatterParticle) * size_t(run[0]);
        const size_t to = sizeof(ScatterParticle) * size_t(run[1]);
        for (size_t k = 0; k < size; ++k) {
            if (k < from || k >= to) {
                ASSERT_EQ(bytes[k], 0xA5) << "byte " << k << " outside run " << run[0] << ".." << run[1];
            }
        }
        for (int32_t i = run[0]; i < run[1]; ++i) {
            const ScatterParticle& p = map.particles[i];
            const int32_t fields[] = {p.stepX, p.stepY, p.driftStepX, p.driftStepY, p.orbitRadius};
            EXPECT_TRUE(std::equal(fields, fields + 5, made.begin() + 5 * i)) << i;
            EXPECT_EQ(p.map, &map);
        }
    }
}

TEST(ScatterPasses, JobCountAndSplit)
{
    // A pool on a machine of four processors: one job per share, four for a 10 x 3 grid.
    TestHost host(4);
    host.SetMultiprocessing(true);
    ASSERT_NE(host.GetWorkerPool(), nullptr);
    Rect r = Frame(64, 48);
    PixWorld frame(&r);
    ScatterMap map(&host, frame, 30, 10.0f / 3.0f, 0, 1.0f, 1.0f);
    map.ResetParticles();
    EXPECT_EQ(map.jobCount, 4);
    // Never more jobs than particles.
    ScatterMap few(&host, frame, 2, 0.0f, 0, 1.0f, 1.0f);
    few.ResetParticles();
    EXPECT_EQ(few.jobCount, 1);
    int32_t first, last;
    ScatterMap::PassRange(30, 8, 7, &first, &last);
    EXPECT_EQ(last - first, 9);
    // 10 particles in 8 jobs: one each, and three for the last.
    std::vector<int32_t> sizes;
    for (int32_t i = 0; i < 8; ++i) {
        ScatterMap::PassRange(10, 8, i, &first, &last);
        sizes.push_back(last - first);
    }
    EXPECT_EQ(sizes, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1, 3}));

    // Without a pool: one job.
    TestHost serial;
    ScatterMap alone(&serial, frame, 30, 10.0f / 3.0f, 0, 1.0f, 1.0f);
    alone.ResetParticles();
    EXPECT_EQ(alone.jobCount, 1);
}

TEST(ScatterPasses, FailedResetLeavesNoParticlesAndOneAlert)
{
    TestHost host;
    Rect r = Frame(64, 48);
    PixWorld frame(&r);
    ScatterMap map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f);
    {
        FailingAllocation fail(0);
        map.ResetParticles();
    }
    EXPECT_EQ(map.particles, nullptr);
    EXPECT_FALSE(map.ok);
    EXPECT_EQ(host.outOfMemoryAlerts, 1);
    map.InitParticles(1, 0, 100, 0, 0, 0, 0.0, 0, 0, 0, 0.0, 0.0, 1.0f, 1.0f);
    EXPECT_EQ(map.seed, 0);
    PixWorld target(&r);
    EXPECT_FALSE(map.CompositeParticles(target, frame, 100.0f, 65280, 0, false, 0, 0.0f, 0.0f, false, false));
}

namespace {

struct CompositeFixture : ::testing::Test {
    CompositeFixture() : source(&bounds), target(&bounds)
    {
        FillGradient(source);
        pixworld_test::Fill(target, Px(1, 2, 3, 4));
    }
    std::unique_ptr<ScatterMap> Prepared(Host& h)
    {
        auto map = std::make_unique<ScatterMap>(&h, source, 100, 0.0f, 1, 1.0f, 1.0f);
        map->ResetParticles();
        PixWorld none;
        map->PrepareShape(&h, none, false, 0, 0, 100.0f, 1000.0f, 0, 0);
        map->InitParticles(5, 128, 80000, 0, 32 * 256, 24 * 256, 0.0, 1, 0, 0, 0.0, 0.0, 1.0f, 1.0f);
        return map;
    }
    TestHost host;
    Rect bounds = Frame(64, 48);
    PixWorld source;
    PixWorld target;
};

}  // namespace

TEST_F(CompositeFixture, LowOpacitiesDrawNoParticle)
{
    // Below 255: nothing at all, but the kept source is there.
    auto map = Prepared(host);
    EXPECT_FALSE(map->CompositeParticles(target, source, 100.0f, 254, 0, false, 0, 0.0f, 0.0f, false, false));
    EXPECT_EQ(target.PixelRow(10)[10], Px(1, 2, 3, 4));
    EXPECT_FALSE(map->CompositeParticles(target, source, 100.0f, 254, 0, false, 0, 0.0f, 0.0f, false, true));
    EXPECT_TRUE(pixworld_test::SamePixels(source, target));
    // 255 to 509: level 1, the source copied and no particle.
    pixworld_test::Fill(target, 0);
    auto again = Prepared(host);
    EXPECT_FALSE(again->CompositeParticles(target, source, 100.0f, 509, 0, false, 0, 0.0f, 0.0f, false, true));
    EXPECT_TRUE(pixworld_test::SamePixels(source, target));
    EXPECT_EQ(again->alpha, 1);
    // A frame size of 0 draws nothing either, the kept source shown.
    pixworld_test::Fill(target, 0);
    ScatterMap none(&host, source, 100, 0.0f, 1, 1.0f, 0.0f);
    none.ResetParticles();
    EXPECT_FALSE(none.CompositeParticles(target, source, 100.0f, 65280, 0, false, 0, 0.0f, 0.0f, false, true));
    EXPECT_TRUE(pixworld_test::SamePixels(source, target));
}

TEST_F(CompositeFixture, OpacityLevels)
{
    auto map = Prepared(host);
    pixworld_test::Fill(target, 0);
    EXPECT_TRUE(map->CompositeParticles(target, source, 100.0f, 65280, 0, false, 0, 0.0f, 0.0f, false, false));
    EXPECT_EQ(map->opacity, 1);
    EXPECT_EQ(map->alpha, 255);
    auto faded = Prepared(host);
    EXPECT_TRUE(faded->CompositeParticles(target, source, 100.0f, 128 * 255, 0, false, 0, 0.0f, 0.0f, false, false));
    EXPECT_EQ(faded->opacity, 128);
    EXPECT_EQ(faded->alpha, 128);
}

TEST_F(CompositeFixture, RandomOrderThatCannotBeMadeDrawsFirstToLast)
{
    PixWorld firstToLast(&bounds);
    pixworld_test::Fill(firstToLast, 0);
    auto plain = Prepared(host);
    ASSERT_TRUE(plain->CompositeParticles(firstToLast, source, 100.0f, 65280, 0, false, 0, 0.0f, 0.0f, false, false));

    pixworld_test::Fill(target, 0);
    auto map = Prepared(host);
    {
        FailingAllocation fail(0);
        EXPECT_TRUE(map->CompositeParticles(target, source, 100.0f, 65280, 2, false, 0, 0.0f, 0.0f, false, false));
    }
    EXPECT_EQ(host.outOfMemoryAlerts, 1);
    EXPECT_EQ(map->randomOrder, nullptr);
    EXPECT_TRUE(pixworld_test::SamePixels(firstToLast, target));
}

TEST_F(CompositeFixture, FailedPostsLeaveThePoolResumedAndThePictureWhole)
{
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    ASSERT_NE(pooled.GetWorkerPool(), nullptr);
    PixWorld serialPicture(&bounds);
    pixworld_test::Fill(serialPicture, 0);
    auto serialMap = Prepared(host);
    ASSERT_TRUE(serialMap->CompositeParticles(serialPicture, source, 100.0f, 65280, 1, false, 0, 0.0f, 0.0f, false, false));

    for (int failures : {1, 3, 100}) {
        pixworld_test::Fill(target, 0);
        auto map = Prepared(pooled);
        SetJobPostFailuresForTest(failures);
        EXPECT_TRUE(map->CompositeParticles(target, source, 100.0f, 65280, 1, false, 0, 0.0f, 0.0f, false, false));
        SetJobPostFailuresForTest(0);
        EXPECT_NE(pooled.GetWorkerPool(), nullptr) << failures;
        EXPECT_TRUE(pixworld_test::SamePixels(serialPicture, target)) << failures;
    }
    EXPECT_EQ(pooled.outOfMemoryAlerts, 0);
}

TEST_F(CompositeFixture, AFailingPassResumesThePoolAndAlertsOnce)
{
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    auto composite = [&](ScatterMap& m) {
        return m.CompositeParticles(target, source, 100.0f, 65280, 2, false, 1, 0.0f, 300.0f, false, false);
    };
    auto counted = Prepared(pooled);
    const int count = CountAllocations([&] { composite(*counted); });
    ASSERT_GE(count, 5);   // sweep order, random order, move jobs, scratch images, draw jobs
    for (int i = 0; i < count; ++i) {
        auto m = Prepared(pooled);
        const int alerts = pooled.outOfMemoryAlerts;
        {
            FailingAllocation fail(i);
            composite(*m);
        }
        EXPECT_EQ(pooled.outOfMemoryAlerts - alerts, 1) << i;
        EXPECT_NE(pooled.GetWorkerPool(), nullptr) << i;
    }
}

namespace {

uint32_t RenderChecksum(Host& host, uint8_t zOrder, float frameSize = 1.0f)
{
    Rect r = Frame(64, 48);
    PixWorld source(&r), target(&r);
    FillGradient(source);
    pixworld_test::Fill(target, 0);
    ParticleParams p;
    p.count = 40000;
    p.scatter = 1000.0f;
    p.zOrder = zOrder;
    p.frameSize = frameSize;
    RenderParticles(&host, &source, &target, &p);
    return Checksum(target);
}

}  // namespace

TEST(WholeRender, OnePictureWithAndWithoutAPool)
{
    TestHost serial;
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    ASSERT_NE(pooled.GetWorkerPool(), nullptr);
    for (uint8_t order : {0, 1, 2}) {
        const uint32_t alone = RenderChecksum(serial, order);
        EXPECT_EQ(RenderChecksum(pooled, order), alone) << int(order);
        EXPECT_EQ(RenderChecksum(serial, order), alone) << int(order);
    }
    // Drawn at other sizes, through the polygon mapper.
    EXPECT_EQ(RenderChecksum(pooled, 1, 0.6f), RenderChecksum(serial, 1, 0.6f));
    EXPECT_EQ(RenderChecksum(pooled, 0, 1.7f), RenderChecksum(serial, 0, 1.7f));
    // Draft quality copies the tiles.
    serial.renderQuality = 1;
    pooled.renderQuality = 1;
    EXPECT_EQ(RenderChecksum(pooled, 2), RenderChecksum(serial, 2));
}

TEST(WholeRender, ThePoolIsLetGoAfterTheRender)
{
    // The render keeps the pool's threads awake while it sets up; once it returns they must go
    // back to sleep. A held spin long enough to outlast the look below tells a hold left behind.
    TestHost pooled(4);
    pooled.SetMultiprocessing(true);
    WorkerPool* pool = pooled.GetWorkerPool();
    ASSERT_NE(pool, nullptr);
    ASSERT_GT(pool->ShareCount(), 2);
    SetHeldSpinLimitForTest(60000);
    TestHost serial;
    for (uint8_t order : {0, 2})
        EXPECT_EQ(RenderChecksum(pooled, order), RenderChecksum(serial, order)) << int(order);
    bool asleep = false;
    for (int i = 0; i < 200 && !asleep; ++i) {
        asleep = pool->IdleSpinners() == 0;
        if (!asleep)
            Sleep(10);
    }
    EXPECT_TRUE(asleep);
    SetHeldSpinLimitForTest(0);
}

TEST(WholeRender, ScatterZeroCompositesTheSource)
{
    TestHost host;
    Rect r = Frame(8, 6);
    PixWorld source(&r), target(&r);
    FillGradient(source);
    pixworld_test::Fill(target, 0);
    ParticleParams p;
    p.scatter = 0.0f;
    RenderParticles(&host, &source, &target, &p);
    EXPECT_TRUE(pixworld_test::SamePixels(source, target));
    // No source width: the destination is left alone.
    Rect empty = Frame(0, 6);
    PixWorld none(&empty);
    pixworld_test::Fill(target, 5);
    p.scatter = 100.0f;
    RenderParticles(&host, &none, &target, &p);
    EXPECT_EQ(target.PixelRow(0)[0], 5u);
}

namespace {

// A 10 x 10 grid over 100 x 80 whose motion tables are built; particle 0 set up alone below.
struct MotionMap {
    explicit MotionMap(Host& host) : bounds(Frame(100, 80)), frame(&bounds), map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f)
    {
        map.ResetParticles();
        map.InitParticles(9, 0, 5000, 4, 0, 0, 0.0, 1, 0, 0, 0.0, 0.0, 1.0f, 1.0f);
    }
    // Particle 0 from (hx, hy) pixels, the motion and gravity centres in pixels; variance 0, so
    // every speed step is exactly the one given (5000 unless said) whatever is drawn.
    ScatterParticle& SetUp(uint8_t motion, uint8_t gravity, double hx, double hy, double cx, double cy, double gx,
                           double gy, double gravityStep, bool field, int32_t speedStep = 5000)
    {
        map.speedVariance = 0;
        map.speedStep = speedStep;
        map.motionMode = motion;
        map.gravityMode = gravity;
        map.centreX = int32_t(cx * 256);
        map.centreY = int32_t(cy * 256);
        map.gravityCentreX = int32_t(gx * 256);
        map.gravityCentreY = int32_t(gy * 256);
        map.gravityStep = gravityStep;
        map.fieldRendering = field ? 1 : 0;
        ScatterParticle& p = map.particles[0];
        p.homeX = int32_t(hx * 256);
        p.homeY = int32_t(hy * 256);
        InitScatterList job;
        job.Set(0, 1, &map, 31, motion, gravity);
        job.Run();
        EXPECT_FALSE(job.failed);
        return p;
    }
    Rect bounds;
    PixWorld frame;
    ScatterMap map;
};

}  // namespace

TEST(InitScatterList, VelocityAndGravityByTheirFormulas)
{
    TestHost host;
    MotionMap m(host);
    const int32_t none = 2560000;
    const struct Case {
        const char* what;
        uint8_t motion, gravity;
        double hx, hy, cx, cy, gx, gy, g;
        bool field;
        int32_t stepX, stepY, driftX, driftY, radius;
    } cases[] = {
        // From (10, 20) to (40, 60): dx 30, dy 40, distance 50. Velocity: d = 50 x 5000, periods
        // d / dx and d / dy; gravity 3000: 2 x 50 x 3000 / dx and / dy.
        {"towards the centre", 2, 2, 10, 20, 40, 60, 40, 60, 3000, false, 8333, 6250, 10000, 7500, -1},
        {"away from the centre", 3, 3, 10, 20, 40, 60, 40, 60, 3000, false, -8333, -6250, -10000, -7500, -1},
        // Field: dy counts 80 and the distance sqrt(30^2 + 80^2) = 85.440; the vertical velocity
        // travel doubles (2 x 427200.2 / 80 = 10680) and the vertical gravity doubles
        // (4 x 256320.1 / 80 = 12816), the horizontal ones from the longer distance.
        {"towards, one field", 2, 2, 10, 20, 40, 60, 40, 60, 3000, true, 14240, 10680, 17088, 12816, -1},
        // At the centre: no travel, no gravity.
        {"home on the centre", 2, 3, 40, 60, 40, 60, 40, 60, 3000, false, none, none, 0, 0, -1},
        // The same column: no horizontal travel or gravity; the vertical ones from dy alone.
        {"straight below", 2, 2, 40, 20, 40, 60, 40, 60, 3000, false, none, 5000, 0, 6000, -1},
        // dx 1/256 pixel, dy 300: 300 x 5000 / (1/256) exceeds 2.56e8, so no horizontal travel.
        {"too slow to travel", 3, 1, 10, 10, 10 + 1 / 256.0, 310, 0, 0, 0, false, none, -5000, 0, 0, -1},
        // No gravity (0 stored): every kind gives 0.
        {"no gravity", 2, 2, 10, 20, 40, 60, 70, 90, 0, false, 8333, 6250, 0, 0, -1},
        // Orbits: the period is the speed step (negated counterclockwise), the radius the distance
        // in 24.8 (50 x 256), the start angle 180 - asin(-40 / 50) in 1/256 degree from the
        // table: asin(-0.8) -> -13602, and 46080 + 13602 with the centre to the right.
        {"orbit clockwise", 4, 1, 10, 20, 40, 60, 0, 0, 0, false, 5000, 59682, 0, 0, 12800},
        {"orbit counterclockwise", 5, 1, 10, 20, 40, 60, 0, 0, 0, false, -5000, 59682, 0, 0, 12800},
        {"orbit, centre to the left", 4, 1, 70, 20, 40, 60, 0, 0, 0, false, 5000, -13602, 0, 0, 12800},
        // On the centre: radius 1, angle 0 raised to 1.
        {"orbit on the centre", 4, 1, 40, 60, 40, 60, 0, 0, 0, false, 5000, 1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const ScatterParticle& p = m.SetUp(c.motion, c.gravity, c.hx, c.hy, c.cx, c.cy, c.gx, c.gy, c.g, c.field);
        EXPECT_EQ(c.stepX, p.stepX) << c.what;
        EXPECT_EQ(c.stepY, p.stepY) << c.what;
        EXPECT_EQ(c.driftX, p.driftStepX) << c.what;
        EXPECT_EQ(c.driftY, p.driftStepY) << c.what;
        if (c.radius >= 0) {
            EXPECT_EQ(c.radius, p.orbitRadius) << c.what;
        }
    }

    // The random kinds use the particle's own draws: direction (s, c) raised to 32 in 16.16 and the
    // speed step for the velocity, period r x 4096 / (s >> 4) (>> 5 for one field, halving the
    // vertical speed); a unit direction raised to 0.001 and twice the gravity step for gravity,
    // periods g / c and g / s (2g / s for one field).
    // Steps whose r x 4096 passes 2^31 keep the exact quotient, held at the largest period.
    auto period = [](int64_t r, int32_t d) {
        return int32_t(std::max<int64_t>(std::min<int64_t>(r * 4096 / d, INT32_MAX), -INT32_MAX));
    };
    for (int32_t step : {5000, 1999999, 2147483647})
        for (bool field : {false, true}) {
            SeedReferenceRandom(31);
            int32_t s = 0, co = 0;
            m.map.RandomDirectionFixed(&s, &co, 32);
            m.map.speedVariance = 0;
            m.map.speedStep = step;
            const int32_t r = m.map.RandomSpeedStep();
            ASSERT_EQ(step, r);
            double gs = 0, gc = 0;
            m.map.gravityStep = 3000;
            m.map.RandomDirection(&gs, &gc, 0.001);
            const double g = m.map.RandomGravityStep() * 2.0;
            const ScatterParticle& p = m.SetUp(0, 0, 10, 20, 40, 60, 40, 60, 3000, field, step);
            EXPECT_EQ(period(r, co >> 4), p.stepX) << field << " " << step;
            EXPECT_EQ(period(r, field ? (s >> 5) : (s >> 4)), p.stepY) << field << " " << step;
            EXPECT_EQ(int32_t(g / gc), p.driftStepX) << field;
            EXPECT_EQ(int32_t((field ? 2 * g : g) / gs), p.driftStepY) << field;
            EXPECT_NE(0, p.driftStepX);
        }
}

namespace {

// A 10 x 10 grid whose particles move one 1/256 pixel per time unit to the right, so that a
// particle's offset from home is the time it was moved to.
struct TimedMap {
    explicit TimedMap(Host& host) : bounds(Frame(100, 80)), frame(&bounds), map(&host, frame, 100, 0.0f, 0, 1.0f, 1.0f)
    {
        map.ResetParticles();
        map.InitParticles(9, 0, 5000, 1, 0, 0, 0.0, 1, 0, 0, 0.0, 0.0, 1.0f, 1.0f);
        map.zoom = 1.0f;
        map.drift = 0;
        map.bounce = 0;
        for (int32_t i = 0; i < map.cellCount; ++i) {
            map.particles[i].stepX = 1;
            map.particles[i].stepY = INT32_MAX;
            map.particles[i].driftStepX = map.particles[i].driftStepY = 0;
        }
    }
    // The time each position of the sweep was moved to, in sweep order.
    std::vector<int32_t> Move(uint8_t mode, float ramp, float time)
    {
        MoveScatterList job;
        job.Set(0, map.cellCount, 0, &map, mode, ramp, time);
        job.Run();
        EXPECT_TRUE(job.ok);
        std::vector<int32_t> times;
        SweepOrder walk(map.columns, map.rows, 0.0f);
        for (int32_t index = walk.Seek(0); index >= 0; index = walk.Next())
            times.push_back(map.particles[index].x - map.particles[index].homeX);
        return times;
    }
    Rect bounds;
    PixWorld frame;
    ScatterMap map;
};

}  // namespace

TEST(MoveScatterList, TheSweepReleasesEachParticleLater)
{
    TestHost host;
    TimedMap m(host);
    ASSERT_EQ(100, m.map.cellCount);
    m.map.sweepOrder = new SweepOrder(m.map.columns, m.map.rows, 0.0f);
    // Time 250: T = 250 x 65535 = 16383750. Ramp 10000 over 100 particles: position k leaves
    // 100 k units late, T - k x 6553600: 16383750, 9830150, 3276550, then below 0.
    const int32_t T = 16383750;
    const std::vector<int32_t> clamped = m.Move(1, 10000.0f, 250.0f);
    ASSERT_EQ(100u, clamped.size());
    EXPECT_EQ(T, clamped[0]);
    EXPECT_EQ(9830150, clamped[1]);
    EXPECT_EQ(3276550, clamped[2]);
    for (size_t k = 3; k < 100; ++k)
        ASSERT_EQ(0, clamped[k]) << k;  // not yet released: held at home
    const std::vector<int32_t> reversed = m.Move(2, 10000.0f, 250.0f);
    for (size_t k = 0; k < 100; ++k)
        ASSERT_EQ(T - int32_t(k) * 6553600, reversed[k]) << k;  // behind home on the reversed path
    // However long the ramp, no particle is more than 32000 units late.
    const std::vector<int32_t> capped = m.Move(2, 1.0e9f, 250.0f);
    EXPECT_EQ(T, capped[0]);
    for (size_t k = 1; k < 100; ++k)
        ASSERT_EQ(T - 32000 * 65536, capped[k]) << k;
    // No emission, or no sweep: everyone at T.
    for (int32_t t : m.Move(0, 10000.0f, 250.0f))
        ASSERT_EQ(T, t);
    delete m.map.sweepOrder;
    m.map.sweepOrder = nullptr;
    for (int32_t t : m.Move(1, 10000.0f, 250.0f))
        ASSERT_EQ(T, t);
}

TEST(ResampleDrawScatterList, ReversedOrderPutsParticleZeroOnTop)
{
    // Particles 0 and 1 moved onto the top-left corner, every other one far off the picture: the
    // one drawn last covers the corner. Draft quality copies each particle's own cell of the
    // gradient (particle 0 from (0, 0), particle 1 from the next cell to the right).
    TestHost host;
    host.renderQuality = 1;
    Rect r = Frame(100, 80);
    PixWorld source(&r);
    FillGradient(source);
    ScatterMap map(&host, source, 100, 0.0f, 0, 1.0f, 1.0f);
    map.ResetParticles();
    PixWorld noShape;
    map.PrepareShape(&host, noShape, false, 0, 0, 100.0f, 1000.0f, 0, 0);
    map.opacity = 1;
    ASSERT_EQ(1, map.quality);
    ASSERT_FALSE(map.alphaMap.ready);
    ASSERT_EQ(0, map.particles[0].homeX);
    ASSERT_EQ(10 * 256, map.particles[1].homeX);
    for (int32_t i = 0; i < map.cellCount; ++i) {
        map.particles[i].x = i < 2 ? 0 : 1000 * 256;
        map.particles[i].y = i < 2 ? 0 : 1000 * 256;
    }
    std::vector<uint32_t> scratch(size_t(map.imageWidth) * size_t(map.imageHeight) + 16);
    for (uint8_t order : {0, 1}) {
        PixWorld target(&r);
        pixworld_test::Fill(target, 0);
        ResampleDrawScatterList job;
        job.Set(0, map.cellCount, scratch.data(), target, source, &map, order, 65280, 1.0f);
        job.firstLine = 0;
        job.lastLine = 79;
        job.Run();
        ASSERT_TRUE(job.ok);
        const int32_t column = order == 1 ? 0 : 10;  // whose cell shows
        for (int y : {0, 3, 7})
            for (int x : {0, 4, 9})
                EXPECT_EQ(source.PixelRow(y)[column + x], target.PixelRow(y)[x]) << int(order) << ": " << x << ", " << y;
    }
}
