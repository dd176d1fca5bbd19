#include "imaging/PixWorldBands.h"

#include "imaging/WorkCost.h"
#include "imaging/WorkerPool.h"
#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

namespace {

using pixworld_test::Pixels;

void FillRandom(PixWorld& world, uint32_t seed)
{
    std::mt19937 random(seed);
    for (int y = 0; y < world.Height(); ++y)
        for (int x = 0; x < world.Width(); ++x)
            world.PixelRow(y)[x] = uint32_t(random());
}

class PixWorldBandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetPoolGateForTest(kPoolGateAlwaysPool);
        SetProcessorCountOverride(4);
    }
    void TearDown() override
    {
        SetPixWorldBandRowsForTest(0);
        SetProcessorCountOverride(0);
        SetPoolGateForTest(kPoolGateMeasured);
    }
};

// Every cut (one row a band, the usual cut, no pool) gives the plain call's bytes, on images of
// odd sizes in both row orders, with bounds away from (0, 0) and rectangles past their edges.
TEST_F(PixWorldBandsTest, BandsGiveThePlainCallsBytesInAnyCut)
{
    struct Case {
        const char* name;
        Rect bounds;
        Rect fill;
    };
    const Case cases[] = {
        {"bottom-up, odd size, rect past every edge", Rect{0, 0, 37, 23}, Rect{-4, -3, 50, 30}},
        {"top-down, rect inside", Rect{41, 0, 0, 19}, Rect{3, 5, 38, 11}},
        {"bounds away from the origin", Rect{5, 7, 58, 40}, Rect{9, 6, 31, 39}},
        {"three rows", Rect{0, 0, 3, 5}, Rect{0, 0, 3, 5}},
        {"a frame", Rect{0, 0, 486, 720}, Rect{0, 0, 486, 720}},
    };
    for (const Case& c : cases) {
        for (int bandRows : {1, 0}) {
            for (int processors : {4, 1}) {
                SCOPED_TRACE(testing::Message() << c.name << ", bands of " << bandRows << " rows, " << processors
                                                << " processors");
                SetPixWorldBandRowsForTest(bandRows);
                TestHost host(processors);
                ASSERT_EQ(host.GetWorkerPool() != nullptr, processors > 1);

                PixWorld plain(&c.bounds), banded(&c.bounds), source(&c.bounds);
                FillRandom(plain, 7);
                FillRandom(banded, 7);
                FillRandom(source, 11);
                plain.FillRect(c.fill, 0x80C04020u);
                FillRectInBands(&host, banded, c.fill, 0x80C04020u);
                EXPECT_EQ(Pixels(banded), Pixels(plain)) << "fill";

                FillRandom(plain, 13);
                FillRandom(banded, 13);
                plain.SetAlpha(0x5A);
                SetAlphaInBands(&host, banded, 0x5A);
                EXPECT_EQ(Pixels(banded), Pixels(plain)) << "alpha";

                FillRandom(plain, 17);
                FillRandom(banded, 17);
                plain.CopyFrom(source);
                CopyInBands(&host, banded, source);
                EXPECT_EQ(Pixels(banded), Pixels(plain)) << "copy";
            }
        }
    }
}

// Worked by hand: a fill of rows 2 to 4 and columns 1 to 2 of a 4 x 6 image cut one row a band
// leaves the rest alone; the alpha pass keeps colours; a copy from a smaller image leaves what it
// does not cover.
TEST_F(PixWorldBandsTest, WorkedPixels)
{
    SetPixWorldBandRowsForTest(1);
    TestHost host(4);
    ASSERT_NE(host.GetWorkerPool(), nullptr);
    const Rect bounds = {0, 0, 6, 4};
    PixWorld world(&bounds);
    pixworld_test::Fill(world, 0x11223344u);
    FillRectInBands(&host, world, Rect{2, 1, 5, 3}, 0xFF00FF00u);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(world.PixelRow(y)[x], (y >= 2 && y < 5 && x >= 1 && x < 3) ? 0xFF00FF00u : 0x11223344u)
                << y << ", " << x;
    SetAlphaInBands(&host, world, 0x80);
    EXPECT_EQ(world.PixelRow(0)[0], 0x80223344u);
    EXPECT_EQ(world.PixelRow(4)[2], 0x8000FF00u);
    const Rect small = {0, 0, 3, 2};
    PixWorld source(&small);
    pixworld_test::Fill(source, 0x01020304u);
    CopyInBands(&host, world, source);
    EXPECT_EQ(world.PixelRow(2)[1], 0x01020304u);
    EXPECT_EQ(world.PixelRow(2)[2], 0x8000FF00u);
    EXPECT_EQ(world.PixelRow(3)[0], 0x80223344u);
}

// Bands whose cost says the pool does not pay still go to a pool of three shares or more while its
// threads are awake (a held render's), and stay on this thread with two shares.
TEST_F(PixWorldBandsTest, AwakePoolTakesBandsTheCostWouldKeepHere)
{
    SetPoolGateForTest(kPoolGateFixedOverhead, 50.0f, 200.0f);
    SetPixWorldBandRowsForTest(1);
    for (int processors : {4, 2}) {
        SCOPED_TRACE(testing::Message() << processors << " processors");
        SetProcessorCountOverride(processors);
        TestHost host(processors);
        WorkerPool* pool = host.GetWorkerPool();
        ASSERT_NE(pool, nullptr);
        WorkCost cheap;
        cheap.Record(1000000, 1.0);  // far too quick for any hand-over
        PoolHold hold(pool);
        for (int wait = 0; wait < 2000 && pool->IdleSpinners() == 0; ++wait)
            Sleep(1);
        ASSERT_GT(pool->IdleSpinners(), 0);
        const DWORD here = GetCurrentThreadId();
        volatile LONG elsewhere = 0;
        RunRowsInBands(&host, cheap, 64, 16, [&](int, int) {
            if (GetCurrentThreadId() != here)
                InterlockedIncrement(&elsewhere);
            Sleep(1);
        });
        if (processors >= 3)
            EXPECT_GT(elsewhere, 0);
        else
            EXPECT_EQ(elsewhere, 0);
    }
}

}  // namespace
