// One batch of jobs for a worker pool, from the render thread. A job the pool cannot take is
// run here instead, and the wait counts only what was really posted: a lost post never leaves
// the render thread waiting for an acknowledgement that cannot come.
//
// Given the kind of work and its size, the batch first decides whether the pool pays for it
// (imaging/WorkCost.h): when it does not, the batch has no pool and everything runs here. The
// work is then cut into Shares() pieces, all but one posted and the last run here with RunHere,
// which times it; the wait learns from the batch what the work and the hand-over cost.
//
// Work of independent rows may instead be cut into chunks with RunChunks: this thread starts on
// them at once and each pool thread that wakes takes what is left, a chunk at a time, so that a
// thread woken late costs only the chunks it did not take. What is still queued when the last
// chunk is done is taken back unrun. Such a batch is judged by its chunks: the pool's time is a
// round of chunks a share at what a chunk took, and what a late thread cost is the hand-over's.
#pragma once
#include "imaging/WorkCost.h"
#include "imaging/WorkerPool.h"

#include <cstdint>

// The job RunChunks posts once per helping thread: each run claims a share, then chunks.
class ChunkedWork : public Job {
public:
    ChunkedWork(int32_t shares, int32_t chunks) : mShares(shares), mChunks(chunks) {}
    // On a pool thread: the next share, then chunks while any are left.
    void Run() override;
    // Chunk 0, which is the poster's, so that the rows a render starts with are the ones its
    // own thread polls the host on, whichever thread wakes first.
    void RunFirst();
    // Chunks while any are left, as `share`; how many it ran.
    int32_t Drain(int32_t share);
    // Chunks run to their end.
    LONG ChunksDone() const { return mChunksDone; }
    int32_t Chunks() const { return mChunks; }
    int32_t Shares() const { return mShares; }
    // No chunk is handed out any more.
    void Stop() { InterlockedExchange(&mNextChunk, mChunks); }
    // Runs on pool threads that have let go of this record.
    LONG Finished() const { return mFinished; }

protected:
    virtual void RunChunk(int32_t share, int32_t chunk) = 0;

private:
    const int32_t mShares;
    const int32_t mChunks;
    volatile LONG mNextShare = 0;  // share 0 is the poster's
    volatile LONG mNextChunk = 1;  // chunk 0 is the poster's
    volatile LONG mChunksDone = 0;
    volatile LONG mFinished = 0;
};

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
    // One job a share: jobs[1 .. count) posted (any the pool refuses run here), jobs[0] run here as
    // this thread's share, then the wait.
    template <class J>
    void RunShares(J* jobs, int32_t count)
    {
        for (int32_t j = 1; j < count; ++j)
            if (!Post(&jobs[j]))
                RunHere(&jobs[j]);
        if (count > 0)
            RunHere(&jobs[0]);
        Wait();
    }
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
    // Runs work(share, chunk) for every chunk in [0, chunks), each exactly once, on this thread
    // and on up to shares - 1 pool threads (shares at most Shares()), then waits. Every chunk
    // one thread runs has the same share, 0 on this thread: scratch indexed by it is that
    // thread's alone. The chunks must not depend on one another nor on which thread runs them.
    template <class Work>
    void RunChunks(int32_t shares, int32_t chunks, Work work)
    {
        struct Chunks : ChunkedWork {
            Chunks(int32_t s, int32_t c, Work& w) : ChunkedWork(s, c), work(w) {}
            void RunChunk(int32_t share, int32_t chunk) override { work(share, chunk); }
            Work& work;
        };
        if (chunks <= 0)
            return;
        if (shares > Shares())
            shares = Shares();
        if (shares > chunks)
            shares = chunks;
        if (shares < 1)
            shares = 1;
        Chunks job(shares, chunks, work);
        RunChunked(job, shares - 1);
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
    // Posts `job` for up to `helpers` pool threads, drains it here, takes back the posts no thread
    // took and waits for the rest.
    void RunChunked(ChunkedWork& job, int32_t helpers);
    // After the last chunk, of which this thread ran `ranHere`: the posts still queued back, and
    // the others' runs over.
    void SettleChunked(ChunkedWork& job, int posted, int32_t ranHere);
    // What the batch teaches once every job is back: `posted` jobs went out, `here` microseconds
    // ran on this thread.
    void Learn(int posted, double here);

    WorkerPool* mPool;
    int mPosted = 0;  // still out
    int mSent = 0;    // posted since the last Wait, whether or not WaitOne saw them back
    WorkCost* mCost = nullptr;  // null: nothing timed
    int64_t mUnits = 0;
    bool mWarm = false;       // the pool's threads were spinning when the batch was weighed
    LONGLONG mStart = 0;      // first post
    LONGLONG mHereTicks = 0;  // spent in RunHere
    bool mTimed = false;      // RunHere ran
    // Of the last run of chunks, for what its wait learns; mChunks is 0 outside one.
    int32_t mChunks = 0;
    int32_t mChunkShares = 0;
    int32_t mChunksHere = 0;
};

// Test seam: the next `count` posts through a batch fail as if the queue were out of memory.
void SetJobPostFailuresForTest(int count);
