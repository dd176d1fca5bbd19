#include "imaging/JobBatch.h"

#include "port/XSpinWait.h"

#include <atomic>

namespace {
std::atomic<int> gPostFailures{0};

bool PostForcedToFail()
{
    int n = gPostFailures.load();
    while (n > 0) {
        if (gPostFailures.compare_exchange_weak(n, n - 1))
            return true;
    }
    return false;
}
}  // namespace

void SetJobPostFailuresForTest(int count)
{
    gPostFailures.store(count > 0 ? count : 0);
}

void ChunkedWork::Run()
{
    const LONG share = InterlockedIncrement(&mNextShare);
    // Nothing may unwind into the pool's loop with the record still counted as in use.
    if (share < mShares) {
        try {
            Drain(int32_t(share));
        } catch (...) {
            Stop();
        }
    }
    // The last touch of this record: the poster may free it from here on.
    InterlockedIncrement(&mFinished);
}

void ChunkedWork::RunFirst()
{
    RunChunk(0, 0);
    InterlockedIncrement(&mChunksDone);
}

int32_t ChunkedWork::Drain(int32_t share)
{
    int32_t ran = 0;
    for (;;) {
        const LONG chunk = InterlockedIncrement(&mNextChunk) - 1;
        if (chunk >= mChunks)
            return ran;
        RunChunk(share, int32_t(chunk));
        InterlockedIncrement(&mChunksDone);
        ++ran;
    }
}

JobBatch::JobBatch(WorkerPool* pool) : mPool(pool) {}

void JobBatch::RunChunked(ChunkedWork& job, int32_t helpers)
{
    // Each run of chunks is weighed on its own, as a batch of its own would be.
    if (mPool != nullptr && mPosted == 0 && mCost != nullptr)
        mPool->ResetRunTimes();
    int posted = 0;
    for (int32_t i = 0; i < helpers; ++i) {
        if (!Post(&job))
            break;
        ++posted;
    }
    int32_t ran = 0;
    try {
        const LONGLONG start = CounterNow();
        DoHere([&job, &ran] {
            job.RunFirst();
            ran = 1 + job.Drain(0);
        });
        // Chunks still running on pool threads end within about a chunk's time: this thread
        // waits for them awake, as blocking would cost it a wake-up that may take longer than
        // the chunk on some systems.
        if (posted > 0 && job.ChunksDone() < job.Chunks()) {
            const LONGLONG took = CounterNow() - start;
            const LONGLONG chunk = ran > 0 ? took / ran : 0;
            const LONGLONG deadline = CounterNow() + 2 * chunk;
            int rounds = 0;
            while (job.ChunksDone() < job.Chunks()) {
                YieldProcessor();
                if ((++rounds & 15) == 0 && CounterNow() > deadline)
                    break;
            }
        }
    } catch (...) {
        job.Stop();
        SettleChunked(job, posted, 0);
        throw;
    }
    SettleChunked(job, posted, ran);
}

void JobBatch::SettleChunked(ChunkedWork& job, int posted, int32_t ranHere)
{
    // Every chunk is claimed once this thread's drain has ended: the others ran the rest.
    mChunks = ranHere > 0 ? job.Chunks() : 0;
    mChunkShares = job.Shares();
    mChunksHere = ranHere;
    if (posted > 0) {
        // Threads not awake yet would only make this thread wait for them.
        const int back = int(mPool->WithdrawJob(&job));
        mPosted -= back;
        mSent -= back;
        posted -= back;
    }
    Wait();
    // Acknowledgements are counted, not matched to jobs: another poster's may have ended the
    // wait. The record itself says when the last thread has let go of it.
    XSpinWait spin(false);
    while (job.Finished() < posted) {
        if (!spin.Pause())
            Sleep(0);
    }
}

JobBatch::JobBatch(WorkerPool* pool, WorkCost& cost, int64_t units) : mPool(nullptr), mUnits(units)
{
    // Without a pool at all there is nothing to decide and nothing worth timing.
    if (pool == nullptr)
        return;
    mCost = &cost;
    mPool = PoolWorthUsing(pool, cost, units);
    if (mPool != nullptr) {
        mWarm = mPool->IdleSpinners() >= mPool->ShareCount() - 1;
        mPool->ResetRunTimes();
    }
}

JobBatch::~JobBatch()
{
    Wait();
}

bool JobBatch::Post(Job* job)
{
    if (mPool == nullptr || job == nullptr)
        return false;
    if (mSent == 0 && mCost != nullptr)
        mStart = CounterNow();
    OSErr err = PostForcedToFail() ? OSErr(memFullErr) : mPool->PostJob(job);
    if (err != noErr)
        return false;
    ++mPosted;
    ++mSent;
    return true;
}

void JobBatch::RunHere(Job* job)
{
    if (job == nullptr)
        return;
    DoHere([job] { job->Run(); });
}

void JobBatch::Wait()
{
    if (mPool != nullptr && mPosted > 0)
        mPool->WaitForJobs(mPosted);
    mPosted = 0;
    // Jobs already seen back one by one count too: the batch's figures are of all it posted.
    const int posted = mSent;
    mSent = 0;
    if (mCost == nullptr || !mTimed) {
        mChunks = 0;
        return;
    }
    mTimed = false;
    const double here = CounterMicroseconds(mHereTicks);
    mHereTicks = 0;
    Learn(posted, here);
    mChunks = 0;
}

void JobBatch::Learn(int posted, double here)
{
    const int32_t helped = mChunks - mChunksHere;  // chunks the pool's threads took
    if (posted == 0 || (mChunks > 0 && helped <= 0)) {
        // All of it ran here: its one-thread time.
        mCost->Record(mUnits, here);
        // Threads that woke after the last chunk was claimed showed nothing of what the work
        // takes on the pool: such a try is made again soon instead of counting as seen slow.
        if (mChunks > 0 && mChunkShares > 1)
            mCost->ResetPoolProbes();
        return;
    }
    const double total = CounterMicroseconds(CounterNow() - mStart);
    const double pool = double(mPool->RunNanoseconds()) / 1000.0;
    mCost->RecordShares(mUnits, here + pool);
    double longest;
    double lost = 0.0;
    if (mChunks > 0) {
        // Chunks are claimed one at a time, so no thread waits for another's share: with every
        // thread there from the start, the longest share is its round of chunks at what a chunk
        // took (side by side, so any slow-down of sharing counts). A thread that woke late left
        // its chunks to this one, which lengthened this share but was the hand-over's doing.
        const int32_t shares = mChunkShares > 1 ? mChunkShares : 1;
        const int32_t rounds = (mChunks + shares - 1) / shares;
        longest = (here + pool) / double(mChunks) * double(rounds);
        const double beyond = total > longest ? total - longest : 0.0;
        RecordBatchOverhead(mWarm, beyond);
    } else {
        // The work on one thread is what every share took; the hand-over cost is what the batch
        // took beyond its longest share.
        const double poolLongest = double(mPool->LongestRunNanoseconds()) / 1000.0;
        longest = poolLongest > here ? poolLongest : here;
        // What the batch lost beyond its longest share is first the hand-over's, learnt for all
        // work alike; only what it lost beyond that is this work's own (shares that slow each
        // other down). A try on the pool after a while off it wakes blocked threads: that cost
        // belongs to the pool's state, not to the work, and must not keep the work off a pool it
        // would keep warm.
        const double beyond = total > longest ? total - longest : 0.0;
        RecordBatchOverhead(mWarm, beyond);
        const double handOver = BatchOverheadMicroseconds(mWarm);
        lost = beyond > handOver ? beyond - handOver : 0.0;
    }
    mCost->RecordPooled(mUnits, longest, lost);
}

bool JobBatch::WaitOne()
{
    if (mPool == nullptr || mPosted <= 0)
        return false;
    mPool->WaitOneDone();
    --mPosted;
    return true;
}
