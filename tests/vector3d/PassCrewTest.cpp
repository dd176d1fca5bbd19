// The render's helper threads: the caller's share runs every time and a helper at most once, a
// helper's exception reaches the caller, and an abort stops a shared search.
#include "VectorTestSupport.h"
#include "vector3d/IntersectionLines.h"
#include "vector3d/PassCrew.h"
#include "vector3d/StageGate.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace vector_test;

namespace {

// Polls until the count reaches n, ten seconds at most (the machine may be busy).
bool WaitForCount(const std::atomic<int32_t>& count, int32_t n)
{
    for (int i = 0; i < 10000 && count.load() < n; ++i)
        Sleep(1);
    return count.load() >= n;
}

// How many of the crew's shares start a run whose first share waits for `shares` of them: a helper
// left asleep or lost leaves the run hanging, then the count short.
int32_t SharesJoiningARun(PassCrew& crew, int32_t shares)
{
    std::atomic<int32_t> begun{0};
    crew.Run([&](int32_t share) {
        begun.fetch_add(1);
        if (share == 0)
            WaitForCount(begun, shares);
    });
    return begun.load();
}

}  // namespace

TEST(PassCrewTest, ShareZeroRunsEveryTimeAndAHelperAtMostOncePerRunAndNeverAfterIt)
{
    PassCrew crew(3);
    ASSERT_EQ(4, crew.Shares());
    std::vector<std::atomic<int32_t>> runs(4);
    std::atomic<int32_t> twice{0}, late{0};
    for (int run = 0; run < 2000; ++run) {
        std::atomic<int32_t> seen[4] = {};
        std::atomic<uint8_t> over{0};
        crew.Run([&](int32_t share) {
            if (over.load() != 0)
                late.fetch_add(1);
            if (seen[share].fetch_add(1) != 0)
                twice.fetch_add(1);
            runs[size_t(share)].fetch_add(1);
        });
        over.store(1);
    }
    EXPECT_EQ(2000, runs[0].load());
    for (size_t share = 1; share < 4; ++share)
        EXPECT_LE(runs[share].load(), 2000);
    EXPECT_EQ(0, twice.load());
    EXPECT_EQ(0, late.load());
    // A helper that has woken joins a run that waits for it: none is lost.
    EXPECT_EQ(4, SharesJoiningARun(crew, 4));
}

TEST(PassCrewTest, HelpersThatFellAsleepBetweenRunsAreWokenForTheNext)
{
    PassCrew crew(3);
    for (int run = 0; run < 5; ++run) {
        // Far longer than a helper looks for work before it sleeps.
        Sleep(20);
        EXPECT_EQ(4, SharesJoiningARun(crew, 4)) << "run " << run;
    }
}

TEST(PassCrewTest, AHeldCrewKeepsItsHelpersAwakeBetweenRunsUntilReleased)
{
    // A lone helper as well as several.
    for (int32_t helpers : {1, 3}) {
        PassCrew crew(helpers);
        ASSERT_EQ(helpers + 1, crew.Shares());
        const auto asleepWithin = [&](int32_t n) {
            for (int i = 0; i < 10000 && crew.HelpersAsleep() != n; ++i)
                Sleep(1);
            return crew.HelpersAsleep();
        };
        // Idle, they soon sleep; held, they are woken and stay up across gaps far longer than a
        // helper looks for work, and every run still has each share at most once.
        ASSERT_EQ(helpers, asleepWithin(helpers));
        crew.Hold();
        ASSERT_EQ(0, asleepWithin(0)) << helpers << " helpers";
        for (int run = 0; run < 5; ++run) {
            Sleep(20);
            EXPECT_EQ(0, crew.HelpersAsleep()) << helpers << " helpers, run " << run;
            std::atomic<int32_t> seen[4] = {};
            crew.Run([&](int32_t share) {
                seen[share].fetch_add(1);
                for (int other = 1; share == 0 && other <= helpers; ++other)
                    WaitForCount(seen[other], 1);
            });
            for (int share = 0; share <= helpers; ++share)
                EXPECT_EQ(1, seen[share].load()) << helpers << " helpers, run " << run << " share " << share;
        }
        crew.Release();
        EXPECT_EQ(helpers, asleepWithin(helpers));
        // Asleep again, they are still woken for a run.
        EXPECT_EQ(helpers + 1, SharesJoiningARun(crew, helpers + 1));
    }
}

struct AsideRecord {
    std::atomic<int32_t> done{0};
    std::atomic<DWORD> thread{0};
};

// Slow enough that a caller not waiting for it would see it unfinished.
void SlowAside(void* argument)
{
    AsideRecord& record = *static_cast<AsideRecord*>(argument);
    record.thread.store(GetCurrentThreadId());
    Sleep(30);
    record.done.fetch_add(1);
}

TEST(PassCrewTest, WorkAsideIsDoneOnceByAHelperOrHereAndFinishedByFinishAsideOrTheCrewsEnd)
{
    struct Case {
        int32_t helpers;
        bool held;
        bool finished;  // FinishAside called, else the crew ends with the work handed over
    };
    const Case cases[] = {{0, false, true}, {1, false, true}, {3, false, true},
                          {3, true, true},  {3, true, false}, {1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.helpers << " helpers, held " << c.held << ", finished " << c.finished);
        AsideRecord record;
        {
            PassCrew crew(c.helpers);
            ASSERT_EQ(c.helpers + 1, crew.Shares());
            if (c.held)
                crew.Hold();
            crew.Aside(SlowAside, &record);
            if (c.helpers > 0) {
                // A helper takes it, sleeping or looking, while this thread goes on.
                for (int i = 0; i < 10000 && record.thread.load() == 0; ++i)
                    Sleep(1);
                EXPECT_NE(DWORD(0), record.thread.load());
                EXPECT_NE(GetCurrentThreadId(), record.thread.load());
                // A helper busy aside misses runs; the run still ends, with share 0 at least.
                std::atomic<int32_t> shares{0};
                crew.Run([&](int32_t) { shares.fetch_add(1); });
                EXPECT_GE(shares.load(), 1);
            }
            if (c.finished) {
                crew.FinishAside();
                EXPECT_EQ(1, record.done.load());
                // Finished work is not done again by the next Aside's wait or the crew's end.
                crew.FinishAside();
            }
            if (c.held)
                crew.Release();
        }
        EXPECT_EQ(1, record.done.load());
    }
}

TEST(PassCrewTest, AHelpersExceptionReachesTheCallerAfterEveryShareEnded)
{
    PassCrew crew(2);
    std::atomic<int32_t> begun{0}, ended{0};
    try {
        crew.Run([&](int32_t share) {
            begun.fetch_add(1);
            if (share == 0)
                WaitForCount(begun, 3);  // both helpers are in
            ended.fetch_add(1);
            if (share == 2)
                throw std::runtime_error("helper");
        });
        FAIL() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("helper", e.what());
    }
    EXPECT_EQ(3, ended.load());
    // The crew still works.
    std::atomic<int32_t> again{0};
    crew.Run([&](int32_t share) {
        again.fetch_add(1);
        if (share == 0)
            WaitForCount(again, 3);
    });
    EXPECT_EQ(3, again.load());
}

TEST(PassCrewTest, AnAbortStopsTheSharedSearch)
{
    // A strip of crossing pairs, enough blocks for the helpers.
    std::vector<ScreenPolygon> polygons;
    for (int i = 0; i < 1200; ++i) {
        const float x = float(i) * 3.0f;
        polygons.push_back(Polygon(Vec3{x, -10, 5}, Vec3{x, 10, 5}, Vec3{x + 20, 0, 5}));
        polygons.push_back(Polygon(Vec3{x + 5, 0, 0}, Vec3{x + 15, 0, 0}, Vec3{x + 10, 0, 10}));
    }
    PolygonList list;
    list.Append(polygons.data(), int32_t(polygons.size()));
    list.SortByDepth();
    std::unique_ptr<SpaceTree> tree(BuildSpaceTree(list));
    PassCrew crew(3);
    // The search shared whatever its gate learnt.
    SetStageGateMode(kStageGatesAlwaysShare);
    IntersectionSegmentList all;
    ProgressState progress;
    ASSERT_TRUE(FindIntersections(list, tree.get(), all, progress, &crew));
    EXPECT_GT(all.count, 1000);

    // Whichever share takes the first block finds the abort.
    ProgressState stopping;
    stopping.SetAbort(true);
    IntersectionSegmentList cut;
    EXPECT_FALSE(FindIntersections(list, tree.get(), cut, stopping, &crew));
    SetStageGateMode(kStageGatesMeasured);
    EXPECT_EQ(0, cut.count);
}
