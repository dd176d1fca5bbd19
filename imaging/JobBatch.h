// One batch of jobs for a worker pool, from the render thread. A job the pool cannot take is
// run here instead, and the wait counts only what was really posted: a lost post never leaves
// the render thread waiting for an acknowledgement that cannot come.
//
// Given the kind of work and its size, the batch first decides whether the pool pays for it
// (imaging/WorkCost.h): when it does not, the batch has no pool and everything runs here. The
// work is then cut into Shares() pieces, all but one posted and the last run here with RunHere,
// which times it; the wait learns from the batch what the work and the hand-over cost.
#pragma once
#include "imaging/WorkCost.h"
#include "imaging/WorkerPool.h"

#include <cstdint>

class JobBatch {
public:
    // A null pool runs every job here. Nothing is timed or weighed.
    explicit JobBatch(WorkerPool* pool);
    // `units` of the kind of work `cost` keeps: the pool is kept only when it pays.
    JobBatch(WorkerPool* pool, WorkCost& cost, int64_t units);
    // Waits for what is still out, so that no job outlives the batch while a thread runs it.
    ~JobBatch();

    // How many pieces to cut the work into: the pool's share count, 1 without a pool.
    int32_t Shares() const { return mPool != nullptr ? mPool->ShareCount() : 1; }

    // True when the pool took the job. False when it did not (no pool, or the post failed): the
    // caller runs it on this thread.
    bool Post(Job* job);
    // Runs a job on this thread: the calling thread's share, or all of the work without a pool.
    void RunHere(Job* job);
    // The same for work this thread does in a loop of its own.
    template <class Work>
    void DoHere(Work work)
    {
        if (mCost == nullptr) {
            work();
            return;
        }
        const LONGLONG start = CounterNow();
        work();
        mHereTicks += CounterNow() - start;
        mTimed = true;
    }
    // Waits for every job posted since the last wait.
    void Wait();
    // Waits for one of the jobs still out; false when none is.
    bool WaitOne();

    bool HasPool() const { return mPool != nullptr; }
    int Outstanding() const { return mPosted; }

    JobBatch(const JobBatch&) = delete;
    JobBatch& operator=(const JobBatch&) = delete;

private:
    WorkerPool* mPool;
    int mPosted = 0;  // still out
    int mSent = 0;    // posted since the last Wait, whether or not WaitOne saw them back
    WorkCost* mCost = nullptr;  // null: nothing timed
    int64_t mUnits = 0;
    bool mWarm = false;       // the pool's threads were spinning when the batch was weighed
    LONGLONG mStart = 0;      // first post
    LONGLONG mHereTicks = 0;  // spent in RunHere
    bool mTimed = false;      // RunHere ran
};

// Test seam: the next `count` posts through a batch fail as if the queue were out of memory.
void SetJobPostFailuresForTest(int count);
