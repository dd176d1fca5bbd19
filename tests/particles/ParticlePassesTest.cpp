// The particle passes on the worker pool: the set-up job's draws, the split of the particles among
// the jobs, the frame compositing and its failures, and whole renders with and without a pool.
#include "imaging/JobBatch.h"
#include "imaging/WorkerPool.h"
#include "particles/ParticleJobs.h"
#include "particles/RenderParticles.h"
#include "particles/ScatterMap.h"
#include "tests/particles/ParticleTestSupport.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>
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

// A processor count for ProcessorCount while it lives.
struct Processors {
    explicit Processors(int n) { SetProcessorCountOverride(n); }
    ~Processors() { SetProcessorCountOverride(0); }
};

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

TEST(ScatterPasses, JobCountAndSplit)
{
    // A pool on a machine of two processors: min(4 x 2, 8) = 8 jobs for a 10 x 3 grid.
    TestHost host(4);
    host.SetMultiprocessing(true);
    ASSERT_NE(host.GetWorkerPool(), nullptr);
    Rect r = Frame(64, 48);
    PixWorld frame(&r);
    Processors two(2);
    ScatterMap map(&host, frame, 30, 10.0f / 3.0f, 0, 1.0f, 1.0f);
    map.ResetParticles();
    EXPECT_EQ(map.jobCount, 8);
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
