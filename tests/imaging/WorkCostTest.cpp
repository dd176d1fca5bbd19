// Whether a batch goes to the pool: the work's learnt cost against what a batch costs beyond its
// shares, and what a batch learns when it runs.
#include "imaging/JobBatch.h"
#include "imaging/WorkCost.h"
#include "imaging/WorkerPool.h"
#include "port/XSync.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<WorkerPool> MakePool(int processors)
{
    SetProcessorCountOverride(processors);
    std::unique_ptr<WorkerPool> pool(new WorkerPool);
    SetProcessorCountOverride(0);
    return pool;
}

// Busy for about `microseconds` on whichever thread runs it.
class BusyJob : public Job {
public:
    explicit BusyJob(double microseconds) : mMicroseconds(microseconds) {}
    void Run() override
    {
        const LONGLONG start = CounterNow();
        while (CounterMicroseconds(CounterNow() - start) < mMicroseconds) {
        }
    }

private:
    double mMicroseconds;
};

class WorkCostTest : public testing::Test {
protected:
    // Overheads given, not learnt: 200 microseconds a batch, whether the threads spin or not.
    // Tries of the pool are spaced by count only, but in their own test.
    void SetUp() override
    {
        SetPoolGateForTest(kPoolGateFixedOverhead, 200.0f, 200.0f);
        SetPoolProbeSpacingForTest(0);
    }
    void TearDown() override
    {
        SetPoolGateForTest(kPoolGateAlwaysPool);
        SetPoolProbeSpacingForTest(100);
    }
};

}  // namespace

TEST_F(WorkCostTest, WorkGoesToThePoolOnlyWhenItsShareAndTheOverheadAreClearlyLess)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    ASSERT_EQ(pool->ShareCount(), 5);
    // 10 ns a unit: a time of T microseconds on one thread is T/5 + 200 on the pool, and must be
    // at most 0.8 T: the pool pays from T = 200 / (0.8 - 0.2) = 333 microseconds on.
    WorkCost cost;
    cost.Record(1000, 10.0);
    EXPECT_FLOAT_EQ(cost.NanosecondsPerUnit(), 10.0f);
    struct Case {
        int64_t units;
        bool pooled;
    };
    const Case cases[] = {{1000, false}, {20000, false}, {32000, false}, {50000, true}, {1000000, true}};
    for (const Case& c : cases) {
        PoolDecision why = {};
        WorkerPool* chosen = PoolWorthUsing(pool.get(), cost, c.units, &why);
        EXPECT_EQ(chosen != nullptr, c.pooled) << c.units << " units, overhead " << why.overheadMicroseconds;
        EXPECT_FLOAT_EQ(why.oneThreadMicroseconds, float(c.units) * 0.01f);
        EXPECT_EQ(why.shares, 5);
    }
    // Never timed: the pool runs it and learns. No pool, or no units, never.
    WorkCost unknown;
    EXPECT_EQ(PoolWorthUsing(pool.get(), unknown, 10, nullptr), pool.get());
    EXPECT_EQ(PoolWorthUsing(nullptr, cost, 1000000, nullptr), nullptr);
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, 0, nullptr), nullptr);
}

TEST_F(WorkCostTest, APoolWithOneShareIsNeverWorthIt)
{
    // Four threads, but the process may run on one processor: the calling thread alone.
    std::unique_ptr<WorkerPool> pool = MakePool(1);
    EXPECT_EQ(pool->RunningThreadCount(), 1);
    EXPECT_EQ(pool->ShareCount(), 1);
    WorkCost cost;
    cost.Record(1, 1.0e6);
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, 1000, nullptr), nullptr);
}

TEST_F(WorkCostTest, ABatchLearnsTheCostOfItsWorkAndThenKeepsSmallWorkHere)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    WorkCost cost;
    // Five shares of about 30 microseconds, 150 units: the first batch does not know the cost and
    // goes to the pool, which times every share.
    BusyJob shares[5] = {BusyJob(30), BusyJob(30), BusyJob(30), BusyJob(30), BusyJob(30)};
    {
        JobBatch batch(pool.get(), cost, 150);
        ASSERT_TRUE(batch.HasPool());
        EXPECT_EQ(batch.Shares(), 5);
        for (int k = 1; k < 5; ++k)
            ASSERT_TRUE(batch.Post(&shares[k]));
        batch.RunHere(&shares[0]);
        batch.Wait();
    }
    // Every share counted: about a microsecond a unit (more on a busy machine, never less). That
    // is only the shares' sum, though: the next batch runs here, whatever its size, to time the
    // work alone.
    const float fromShares = cost.NanosecondsPerUnit();
    ASSERT_GE(fromShares, 900.0f);
    EXPECT_FALSE(cost.TimedHere());
    {
        JobBatch alone(pool.get(), cost, 15000);
        EXPECT_FALSE(alone.HasPool());
        BusyJob all(150);
        alone.RunHere(&all);
        alone.Wait();
    }
    EXPECT_TRUE(cost.TimedHere());
    const float learnt = cost.NanosecondsPerUnit();
    // About 150 microseconds of work at the learnt cost is below the 333 the overheads ask for: it
    // runs here. (Sized by what was learnt, since a busy machine teaches a higher cost.)
    JobBatch small(pool.get(), cost, std::max<int64_t>(1, int64_t(150000.0f / learnt)));
    EXPECT_FALSE(small.HasPool());
    EXPECT_EQ(small.Shares(), 1);
    // The first batch also taught what the work takes on the pool: its longest share (at least
    // the 30 microseconds each share spins) plus what the batch lost beyond it.
    const float seen = cost.PooledMicroseconds(150);
    EXPECT_GE(seen, 30.0f);
    // Work a hundred times bigger goes to the pool, unless a busy machine made the pool look
    // slower than the work's time here (the share scales with the work, the loss does not). With
    // one time here and one batch on the pool, the figure that loses narrowly is taken again: the
    // time here when the pool looks not quite twice as fast, the pool when it looks slower.
    const int64_t bigUnits = int64_t(15000000.0f / learnt);
    JobBatch big(pool.get(), cost, bigUnits);
    const float onPool = cost.PooledMicroseconds(bigUnits) + 200.0f;
    const float alone = learnt * float(bigUnits) / 1000.0f;
    EXPECT_EQ(big.HasPool(), onPool <= 0.45f * alone || onPool > 0.8f * alone)
        << "seen on the pool for 150 units: " << seen << " us";
}

TEST_F(WorkCostTest, WorkRunHereTeachesItsOneThreadTime)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    WorkCost cost;
    cost.Record(1, 1.0);  // thought tiny
    JobBatch batch(pool.get(), cost, 100);
    ASSERT_FALSE(batch.HasPool());
    BusyJob all(2000);
    batch.RunHere(&all);
    batch.Wait();
    // It took 20 microseconds a unit, not 1: a higher figure is followed by a quarter of the way
    // at once (a lower one by half), so it is now thought 5 microseconds a unit.
    EXPECT_GE(cost.NanosecondsPerUnit(), 1.0f + (20000.0f - 1.0f) * 0.25f - 1.0f);
    JobBatch again(pool.get(), cost, 100);
    EXPECT_TRUE(again.HasPool());
}

TEST_F(WorkCostTest, WorkSeenSlowOnThePoolStaysHereAndTriesThePoolNowAndThen)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    // 10 ns a unit: a million units take 10 ms here and, by the overheads alone, 2.2 ms on the pool.
    WorkCost cost;
    cost.Record(1000, 10.0);
    const int64_t units = 1000000;
    PoolDecision why = {};
    ASSERT_EQ(PoolWorthUsing(pool.get(), cost, units, &why), pool.get());
    EXPECT_FLOAT_EQ(why.seenPooledMicroseconds, 0.0f);

    // But a batch was seen to take 9 ms on the pool with the 200 microseconds' hand-over (its
    // shares slowed each other down): more than 0.8 of the time here. It stays here, trying the
    // pool after 4 batches, then 8, 16...
    cost.RecordPooled(units, 8700.0, 100.0);
    cost.RecordPooled(units, 8700.0, 100.0);
    std::string pattern;
    for (int i = 0; i < 31; ++i) {
        pattern += PoolWorthUsing(pool.get(), cost, units, &why) != nullptr ? 'P' : '.';
        EXPECT_FLOAT_EQ(why.seenPooledMicroseconds, 9000.0f);
    }
    EXPECT_EQ(pattern, "....P.......P...............P..");

    // A fast batch is believed at once, and the pool is used again; so is a batch of another size,
    // scaled by its units while what the hand-over lost stays as it was.
    cost.RecordPooled(units, 2000.0, 100.0);
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, units, &why), pool.get());
    EXPECT_FLOAT_EQ(why.seenPooledMicroseconds, 2300.0f);
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, units / 2, &why), pool.get());
    EXPECT_FLOAT_EQ(why.seenPooledMicroseconds, 1300.0f);
    // A slow batch after it moves the figure a quarter of the way: 2000 + (10000 - 2000) / 4.
    cost.RecordPooled(units, 10000.0, 100.0);
    PoolWorthUsing(pool.get(), cost, units, &why);
    EXPECT_FLOAT_EQ(why.seenPooledMicroseconds, 4300.0f);
    // Slow again: kept here, and the tries start over from 4.
    cost.RecordPooled(units, 20000.0, 100.0);
    cost.RecordPooled(units, 20000.0, 100.0);
    pattern.clear();
    for (int i = 0; i < 6; ++i)
        pattern += PoolWorthUsing(pool.get(), cost, units, &why) != nullptr ? 'P' : '.';
    EXPECT_EQ(pattern, "....P.");
}

TEST_F(WorkCostTest, BigWorkTriesThePoolAgainWhenTheHandOverWasLearntDear)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    // A busy spell has taught a 9 ms hand-over. 10 ms of work (2 ms a share) is then thought
    // better here, but tries the pool now and then, as a try is what can teach a lower figure;
    // half a millisecond of work never does.
    SetPoolGateForTest(kPoolGateFixedOverhead, 9000.0f, 9000.0f);
    WorkCost big, small;
    big.Record(1000, 10.0);
    small.Record(1000, 10.0);
    std::string bigPattern, smallPattern;
    for (int i = 0; i < 13; ++i) {
        bigPattern += PoolWorthUsing(pool.get(), big, 1000000) != nullptr ? 'P' : '.';
        smallPattern += PoolWorthUsing(pool.get(), small, 50000) != nullptr ? 'P' : '.';
    }
    EXPECT_EQ(bigPattern, "....P.......P");
    EXPECT_EQ(smallPattern, ".............");
    // Once the hand-over is cheap again, the big work goes to the pool every time.
    SetPoolGateForTest(kPoolGateFixedOverhead, 200.0f, 200.0f);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PoolWorthUsing(pool.get(), big, 1000000), pool.get());
}

TEST_F(WorkCostTest, SmallWorkSeenSlowTriesThePoolOnlyWhileItsThreadsSpin)
{
    // Threads that have blocked are woken by a try, at a cost that may be most of a small batch's
    // time: such work tries the pool only while the threads spin. Work of a millisecond or more
    // still tries a blocked pool.
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    // Half a millisecond here: 100 + 200 microseconds expected on the pool, at most 400 asked;
    // but seen to take 450 + 200.
    WorkCost small, big;
    small.Record(1000000, 500.0);
    small.RecordPooled(1000000, 450.0, 0.0);
    small.RecordPooled(1000000, 450.0, 0.0);
    big.Record(1000000, 500.0);
    big.RecordPooled(1000000, 450.0, 0.0);
    big.RecordPooled(1000000, 450.0, 0.0);
    std::string smallPattern, bigPattern;
    for (int i = 0; i < 13; ++i) {
        // Long enough for every thread to stop spinning and block.
        Sleep(20);
        ASSERT_LT(pool->IdleSpinners(), pool->ShareCount() - 1);
        PoolDecision why = {};
        smallPattern += PoolWorthUsing(pool.get(), small, 1000000, &why) != nullptr ? 'P' : '.';
        EXPECT_FLOAT_EQ(why.seenPooledMicroseconds, 650.0f);
        bigPattern += PoolWorthUsing(pool.get(), big, 4000000) != nullptr ? 'P' : '.';
    }
    EXPECT_EQ(smallPattern, ".............");
    EXPECT_EQ(bigPattern, "....P.......P");
}

TEST(CostClockTest, KeepsTimeWithThePerformanceCounter)
{
    // The costs' own counter (the time-stamp counter where it runs at a steady rate) against the
    // system's over 50 ms: a wrong rate would scale every learnt cost.
    LARGE_INTEGER f, q0, q1;
    QueryPerformanceFrequency(&f);
    const LONGLONG c0 = CounterNow();
    QueryPerformanceCounter(&q0);
    do
        QueryPerformanceCounter(&q1);
    while (double(q1.QuadPart - q0.QuadPart) * 1.0e6 / double(f.QuadPart) < 50000.0);
    const LONGLONG c1 = CounterNow();
    const double system = double(q1.QuadPart - q0.QuadPart) * 1.0e6 / double(f.QuadPart);
    EXPECT_NEAR(CounterMicroseconds(c1 - c0), system, system * 0.05);
}

TEST_F(WorkCostTest, SharesThatWaitForEachOtherDoNotPassForWorkOnOneThread)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    // Five shares that each waited for the slowest: 10 ms together for what one thread does in
    // 2 ms, and 2.1 ms from the first post to the end. Taken at their word the pool would look
    // four times faster than this thread.
    WorkCost cost;
    const int64_t units = 100000;
    cost.RecordShares(units, 10000.0);
    cost.RecordPooled(units, 2000.0, 100.0);
    EXPECT_FLOAT_EQ(cost.NanosecondsPerUnit(), 100.0f);
    PoolDecision why = {};
    // So the work is timed here once before anything else is decided.
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, units, &why), nullptr);
    cost.Record(units, 2000.0);
    // Timed alone it takes 20 ns a unit, whatever the shares said before; the 2.1 ms on the pool
    // is more than 0.8 of the 2 ms here, so once a second batch on the pool has shown the same,
    // it stays here but for the tries.
    EXPECT_FLOAT_EQ(cost.NanosecondsPerUnit(), 20.0f);
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, units, &why), pool.get());
    cost.RecordPooled(units, 2000.0, 100.0);
    std::string pattern;
    for (int i = 0; i < 5; ++i)
        pattern += PoolWorthUsing(pool.get(), cost, units, &why) != nullptr ? 'P' : '.';
    EXPECT_EQ(pattern, "....P");
    // Later shares' sums never raise the figure timed alone; a lower sum lowers it.
    cost.RecordShares(units, 10000.0);
    EXPECT_FLOAT_EQ(cost.NanosecondsPerUnit(), 20.0f);
    cost.RecordShares(units, 1500.0);
    EXPECT_FLOAT_EQ(cost.NanosecondsPerUnit(), 15.0f);
}

TEST_F(WorkCostTest, FiguresFromOneBatchAreTakenAgainBeforeTheyDecideNarrowly)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    // A first batch on the pool took 2.3 ms (2.5 with the hand-over); the next, here, 4.8 ms,
    // slowed by finding its data in the pool threads' caches. Its own time is 3 ms.
    const int64_t units = 100000;
    WorkCost narrow;
    narrow.RecordPooled(units, 2300.0, 0.0);
    narrow.Record(units, 4800.0);
    // 2.5 ms is at most 0.8 of 4.8 ms but more than 0.45 of it: the work is timed here again.
    PoolDecision why = {};
    EXPECT_EQ(PoolWorthUsing(pool.get(), narrow, units, &why), nullptr);
    EXPECT_FLOAT_EQ(why.oneThreadMicroseconds, 4800.0f);
    EXPECT_FLOAT_EQ(why.seenPooledMicroseconds, 2500.0f);
    // The second time, lower, replaces the first outright (learning would stop half way, at
    // 3.9 ms, where the pool still seems to win); 2.5 ms is more than 0.8 of 3 ms.
    narrow.Record(units, 3000.0);
    EXPECT_FLOAT_EQ(narrow.NanosecondsPerUnit(), 30.0f);
    EXPECT_EQ(narrow.TimesTimedHere(), 2);
    // But the one batch on the pool may have met cold caches too: a second goes there. Seen as
    // slow again, the work stays here but for the tries; seen at 2.1 ms, it goes to the pool.
    WorkCost faster;
    faster.RecordPooled(units, 2300.0, 0.0);
    faster.Record(units, 4800.0);
    faster.Record(units, 3000.0);
    for (WorkCost* cost : {&narrow, &faster}) {
        EXPECT_EQ(PoolWorthUsing(pool.get(), *cost, units), pool.get());
        cost->RecordPooled(units, cost == &narrow ? 2300.0 : 1900.0, 0.0);
        EXPECT_EQ(cost->TimesSeenPooled(), 2);
    }
    std::string pattern, fasterPattern;
    for (int i = 0; i < 5; ++i) {
        pattern += PoolWorthUsing(pool.get(), narrow, units) != nullptr ? 'P' : '.';
        fasterPattern += PoolWorthUsing(pool.get(), faster, units) != nullptr ? 'P' : '.';
    }
    EXPECT_EQ(pattern, "....P");
    EXPECT_EQ(fasterPattern, "PPPPP");
    // Seen at 1.7 ms, under 0.45 of 4.8, the pool wins whatever the first time's error: no second
    // time here is needed.
    WorkCost clear;
    clear.RecordPooled(units, 1500.0, 0.0);
    clear.Record(units, 4800.0);
    EXPECT_EQ(PoolWorthUsing(pool.get(), clear, units), pool.get());
    // Later times alone learn as before: a higher one by a quarter, a lower one by half.
    narrow.Record(units, 7000.0);
    EXPECT_FLOAT_EQ(narrow.NanosecondsPerUnit(), 40.0f);
    narrow.Record(units, 2000.0);
    EXPECT_FLOAT_EQ(narrow.NanosecondsPerUnit(), 30.0f);
}

TEST_F(WorkCostTest, WhatAHandOverCostsDoesNotCountAgainstTheWork)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    // Five shares of 100 microseconds of 20 ms of work, and 20 ms between the first post and this
    // thread's own share: the batch ends well after its longest share (however a busy machine
    // stretches that), as when the pool's threads woke late. `handOver` is what a hand-over is thought to cost when the batch ends.
    auto run = [&](WorkCost& cost, float handOver) {
        cost.Record(1000, 2000.0);
        JobBatch batch(pool.get(), cost, 10000);
        EXPECT_TRUE(batch.HasPool());
        BusyJob shares[5] = {BusyJob(100), BusyJob(100), BusyJob(100), BusyJob(100), BusyJob(100)};
        for (int k = 1; k < 5; ++k)
            EXPECT_TRUE(batch.Post(&shares[k]));
        Sleep(20);
        batch.RunHere(&shares[0]);
        SetPoolGateForTest(kPoolGateFixedOverhead, handOver, handOver);
        batch.Wait();
        SetPoolGateForTest(kPoolGateFixedOverhead, 200.0f, 200.0f);
    };
    // What the work lost beyond its longest share (the per-unit part doubles with the units).
    auto lost = [](const WorkCost& cost) {
        return 2.0f * cost.PooledMicroseconds(10000) - cost.PooledMicroseconds(20000);
    };
    // A hand-over thought to cost 200 microseconds leaves most of the 20 ms to the work...
    WorkCost slow;
    run(slow, 200.0f);
    EXPECT_GE(lost(slow), 5000.0f);
    // ...one thought to cost 50 ms explains all of it: the work is seen at its longest share.
    WorkCost explained;
    run(explained, 50000.0f);
    EXPECT_NEAR(lost(explained), 0.0f, 1.0f);
    EXPECT_GE(explained.PooledMicroseconds(10000), 100.0f);
    // The decision adds the present hand-over back.
    PoolDecision why = {};
    EXPECT_EQ(PoolWorthUsing(pool.get(), explained, 10000, &why), pool.get());
    EXPECT_NEAR(why.seenPooledMicroseconds, explained.PooledMicroseconds(10000) + 200.0f, 0.5f);
}

TEST_F(WorkCostTest, TriesOfThePoolAreSpacedInTime)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    // Work seen slow on the pool, decided on thousands of times a second (small faces of a mesh):
    // after the first try, the next waits for 200 ms however many batches were kept off meanwhile.
    SetPoolProbeSpacingForTest(200);
    WorkCost cost;
    cost.Record(1000, 10.0);
    cost.RecordPooled(1000000, 9000.0, 0.0);
    cost.RecordPooled(1000000, 9000.0, 0.0);
    std::string pattern;
    for (int i = 0; i < 200; ++i)
        pattern += PoolWorthUsing(pool.get(), cost, 1000000) != nullptr ? 'P' : '.';
    EXPECT_EQ(pattern, "....P" + std::string(195, '.'));
    Sleep(250);
    // Long since due by count: the first look after the spacing tries.
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, 1000000), pool.get());
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, 1000000), nullptr);
}

namespace {

// Keeps a pool thread until released.
class HeldThread : public Job {
public:
    HeldThread() : release(false) {}
    void Run() override
    {
        ++running;
        WaitForSingleObject(release.GetHandle(), 20000);
    }
    std::atomic<int> running{0};
    XSyncEvent release;  // manual reset: one signal frees every holder
};

// A chunked batch of `chunks` chunks, each busy for `chunkMicroseconds`, whose pool threads are
// all held until this thread reaches chunk `releaseAt`: there they are freed, their own runs
// cleared from the pool's times, and after `settleMs` this thread goes on. How many chunks ran
// on other threads. `took`, when given, receives each chunk's time as it ran (waits included),
// and `here` the sum of those this thread ran.
int RunChunksWithThreadsLate(WorkerPool* pool, WorkCost& cost, int chunks, double chunkMicroseconds, int releaseAt,
                             DWORD settleMs, std::vector<double>* took = nullptr, double* here = nullptr)
{
    std::vector<double> times(size_t(chunks), 0.0);
    HeldThread holder;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pool->PostJob(&holder), noErr);
    for (int i = 0; i < 5000 && holder.running < 4; ++i)
        Sleep(1);
    EXPECT_EQ(holder.running.load(), 4);
    const DWORD caller = GetCurrentThreadId();
    std::atomic<int> elsewhere{0};
    std::atomic<bool> cleared{false};
    {
        JobBatch batch(pool, cost, chunks);
        EXPECT_TRUE(batch.HasPool());
        batch.RunChunks(batch.Shares(), chunks, [&](int32_t, int32_t chunk) {
            const LONGLONG start = CounterNow();
            const bool mine = GetCurrentThreadId() == caller;
            if (!mine) {
                // No run of this batch may end before the holders' acknowledgements are counted
                // and their times cleared.
                ++elsewhere;
                while (!cleared)
                    YieldProcessor();
            } else if (chunk == releaseAt) {
                holder.release.Signal();
                pool->WaitForJobs(4);
                pool->ResetRunTimes();
                cleared = true;
                Sleep(settleMs);
            }
            BusyJob(chunkMicroseconds).Run();
            const double t = CounterMicroseconds(CounterNow() - start);
            times[size_t(chunk)] = mine ? t : -t;
        });
    }
    if (took != nullptr)
        took->clear();
    if (here != nullptr)
        *here = 0.0;
    for (double t : times) {
        if (took != nullptr)
            took->push_back(t < 0.0 ? -t : t);
        if (here != nullptr && t > 0.0)
            *here += t;
    }
    return elsewhere.load();
}

}  // namespace

TEST_F(WorkCostTest, AChunkedBatchWhoseThreadsTookNoChunkDoesNotMarkTheWorkSlowOnThePool)
{
    // The threads wake only as this thread claims the last chunk: they take the batch's posts but
    // find nothing left. The whole work ran here, which is its time on one thread; it says nothing
    // of what the pool does with it, so the next batch still goes to the pool.
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    WorkCost cost;
    const int kChunks = 16;
    cost.Record(kChunks, kChunks * 500.0);
    ASSERT_EQ(RunChunksWithThreadsLate(pool.get(), cost, kChunks, 500.0, kChunks - 1, 30), 0);
    EXPECT_TRUE(cost.TimedHere());
    EXPECT_FLOAT_EQ(cost.PooledMicroseconds(kChunks), 0.0f);
    PoolDecision why = {};
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, kChunks, &why), pool.get());
    EXPECT_FLOAT_EQ(why.seenPooledMicroseconds, 0.0f);
}

TEST_F(WorkCostTest, AChunkedBatchIsSeenOnThePoolAtARoundOfItsChunksNotAtWhatLateThreadsLeftHere)
{
    // 20 chunks of 2 ms on 5 shares: 4 rounds, 8 ms on the pool. The threads wake only after
    // this thread has run 12 chunks (24 ms); what they left here was the hand-over's doing.
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    WorkCost cost;
    const int kChunks = 20;
    // Timed here twice: the pool need not win by much to be chosen.
    cost.Record(kChunks, kChunks * 2000.0);
    cost.Record(kChunks, kChunks * 2000.0);
    std::vector<double> took;
    double here = 0.0;
    ASSERT_GT(RunChunksWithThreadsLate(pool.get(), cost, kChunks, 2000.0, 11, 0, &took, &here), 0);
    // What a chunk took, wherever it ran (a busy machine stretches some): four rounds of that.
    double sum = 0.0;
    for (double t : took)
        sum += t;
    const double rounds = 4.0 * sum / kChunks;
    const float seen = cost.PooledMicroseconds(kChunks);
    EXPECT_NEAR(seen, rounds, rounds * 0.1);
    EXPECT_LT(seen, 0.75 * here) << "this thread ran " << here << " us";
    EXPECT_EQ(PoolWorthUsing(pool.get(), cost, kChunks), pool.get());
}
