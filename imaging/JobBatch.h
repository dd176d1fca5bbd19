// One batch of jobs for a worker pool, from the render thread. A job the pool cannot take is
// run here instead, and the wait counts only what was really posted: a lost post never leaves
// the render thread waiting for an acknowledgement that cannot come.
#pragma once
#include "imaging/WorkerPool.h"

class JobBatch {
public:
    // A null pool runs every job here.
    explicit JobBatch(WorkerPool* pool) : mPool(pool) {}
    // Waits for what is still out, so that no job outlives the batch while a thread runs it.
    ~JobBatch();

    // True when the pool took the job. False when it did not (no pool, or the post failed): the
    // caller runs it on this thread.
    bool Post(Job* job);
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
    int mPosted = 0;
};

// Test seam: the next `count` posts through a batch fail as if the queue were out of memory.
void SetJobPostFailuresForTest(int count);
