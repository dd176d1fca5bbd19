#include "imaging/JobBatch.h"

#include "port/XSync.h"
#include "tests/support/BoundedRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

const DWORD kFinishMs = 20000;

using bounded_run::FinishesWithin;

// Keeps its thread until released.
class HoldingJob : public Job {
public:
    HoldingJob() : release(false) {}
    void Run() override
    {
        ++running;
        WaitForSingleObject(release.GetHandle(), kFinishMs);
    }
    std::atomic<int> running{0};
    XSyncEvent release;  // manual reset: one signal frees every holder
};

std::unique_ptr<WorkerPool> MakePool(int processors)
{
    SetProcessorCountOverride(processors);
    std::unique_ptr<WorkerPool> pool(new WorkerPool);
    SetProcessorCountOverride(0);
    return pool;
}

// What one poster saw over its batches.
struct ChunkTally {
    WorkerPool* pool = nullptr;
    HANDLE go = nullptr;
    int batches = 0;
    int chunks = 0;
    int missing = 0;       // chunks not run
    int repeated = 0;      // chunks run more than once
    int badShare = 0;      // a share out of range, or one share on two threads in one batch
    int callerNotZero = 0; // the poster's own chunks under another share than 0
    int helped = 0;        // batches in which a pool thread ran a chunk
    bool done = false;
};

DWORD WINAPI PostChunkBatches(void* parameter)
{
    ChunkTally& t = *static_cast<ChunkTally*>(parameter);
    WaitForSingleObject(t.go, INFINITE);
    const DWORD me = GetCurrentThreadId();
    std::unique_ptr<std::atomic<int>[]> runs(new std::atomic<int>[size_t(t.chunks)]);
    for (int b = 0; b < t.batches; ++b) {
        for (int c = 0; c < t.chunks; ++c)
            runs[c] = 0;
        JobBatch batch(t.pool);
        const int shares = batch.Shares();
        std::vector<std::atomic<DWORD>> owner(static_cast<size_t>(shares));
        for (auto& o : owner)
            o = 0;
        std::atomic<int> foreign{0}, bad{0}, notZero{0};
        batch.RunChunks(shares, t.chunks, [&](int32_t share, int32_t chunk) {
            if (share < 0 || share >= shares || chunk < 0 || chunk >= t.chunks) {
                ++bad;
                return;
            }
            const DWORD thread = GetCurrentThreadId();
            DWORD expected = 0;
            if (!owner[size_t(share)].compare_exchange_strong(expected, thread) && expected != thread)
                ++bad;
            if (thread == me && share != 0)
                ++notZero;
            if (thread != me)
                ++foreign;
            ++runs[chunk];
            // A little work, so that woken threads find chunks left.
            volatile int spin = 0;
            for (int i = 0; i < 2000; ++i)
                spin = spin + i;
        });
        for (int c = 0; c < t.chunks; ++c) {
            t.missing += runs[c] == 0 ? 1 : 0;
            t.repeated += runs[c] > 1 ? 1 : 0;
        }
        t.badShare += bad;
        t.callerNotZero += notZero;
        t.helped += foreign > 0 ? 1 : 0;
    }
    t.done = true;
    return 0;
}

}  // namespace

TEST(JobBatchChunksTest, EveryChunkRunsOnceWhenTwoPostersShareThePool)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    ASSERT_EQ(pool->RunningThreadCount(), 4);
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Both posters' acknowledgements go through one done queue: each may end the other's wait,
    // and no chunk record may be freed while a thread still runs it.
    std::unique_ptr<ChunkTally[]> tallies(new ChunkTally[2]);
    for (int t = 0; t < 2; ++t) {
        tallies[t].pool = pool.get();
        tallies[t].go = go;
        tallies[t].batches = 300;
        tallies[t].chunks = 37;
    }
    const bool finished = bounded_run::BothFinishWithin(60000, PostChunkBatches, &tallies[0], &tallies[1], go);
    if (!finished) {
        // Left to the threads still using them.
        tallies.release();
        pool.release();
        FAIL() << "the posters did not finish";
    }
    CloseHandle(go);
    int helped = 0;
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(tallies[t].done);
        EXPECT_EQ(tallies[t].missing, 0);
        EXPECT_EQ(tallies[t].repeated, 0);
        EXPECT_EQ(tallies[t].badShare, 0);
        EXPECT_EQ(tallies[t].callerNotZero, 0);
        helped += tallies[t].helped;
    }
    // The pool did take part: the posters did not run everything alone.
    EXPECT_GT(helped, 0);
    WorkerPool* p = pool.release();
    EXPECT_TRUE(FinishesWithin(kFinishMs, [p] { delete p; }));
}

TEST(JobBatchChunksTest, ChunksWithoutAPoolRunHereInOrderAsShareZero)
{
    JobBatch batch(nullptr);
    std::vector<int> order;
    bool otherShare = false;
    batch.RunChunks(4, 6, [&](int32_t share, int32_t chunk) {
        otherShare = otherShare || share != 0;
        order.push_back(chunk);
    });
    EXPECT_FALSE(otherShare);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    batch.RunChunks(4, 0, [&](int32_t, int32_t) { order.push_back(-1); });
    EXPECT_EQ(order.size(), 6u);
}

TEST(JobBatchChunksTest, ABatchWhoseThreadsNeverWakeCompletesOnTheCallerAlone)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    ASSERT_EQ(pool->RunningThreadCount(), 4);
    WorkerPool* p = pool.get();
    // Every pool thread is held, as threads that wake too late would be.
    HoldingJob holder;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(p->PostJob(&holder), noErr);
    for (int i = 0; i < 5000 && holder.running < 4; ++i)
        Sleep(1);
    ASSERT_EQ(holder.running.load(), 4);
    // The suite's own gate hands every batch to the pool.
    static WorkCost cost;
    const int kChunks = 24;
    std::vector<int> runs(kChunks, 0);
    bool otherThread = false, otherShare = false;
    // The chunks are done here; the posts no thread took are taken back, not waited for.
    const bool finished = FinishesWithin(5000, [&] {
        JobBatch batch(p, cost, kChunks);
        ASSERT_TRUE(batch.HasPool());
        ASSERT_EQ(batch.Shares(), 5);
        const DWORD caller = GetCurrentThreadId();
        batch.RunChunks(batch.Shares(), kChunks, [&](int32_t share, int32_t chunk) {
            otherThread = otherThread || GetCurrentThreadId() != caller;
            otherShare = otherShare || share != 0;
            ++runs[size_t(chunk)];
            Sleep(1);
        });
    });
    holder.release.Signal();
    ASSERT_TRUE(FinishesWithin(kFinishMs, [p] { p->WaitForJobs(4); }));
    if (!finished) {
        pool.release();
        FAIL() << "the batch waited for threads that were held";
    }
    EXPECT_FALSE(otherThread);
    EXPECT_FALSE(otherShare);
    EXPECT_EQ(runs, std::vector<int>(kChunks, 1));
    // All of it ran on one thread: that is the work's one-thread time, about 1 ms a chunk.
    EXPECT_TRUE(cost.TimedHere());
    EXPECT_GE(cost.NanosecondsPerUnit(), 900000.0f);
    // The threads freed find nothing of the batch left to run: a new batch still gets all of them.
    Sleep(20);
    std::atomic<int> total{0};
    ASSERT_TRUE(FinishesWithin(kFinishMs, [p, &total] {
        JobBatch batch(p);
        batch.RunChunks(batch.Shares(), 100, [&](int32_t, int32_t) { ++total; });
    }));
    EXPECT_EQ(total.load(), 100);
    EXPECT_TRUE(FinishesWithin(kFinishMs, [&pool] { pool.reset(); }));
}
