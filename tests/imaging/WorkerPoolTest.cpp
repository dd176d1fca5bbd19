#include "imaging/WorkerPool.h"

#include "port/XSync.h"
#include "tests/support/BoundedRun.h"
#include "testhosts/MessageBoxWatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const DWORD kFinishMs = 10000;

using bounded_run::FinishesWithin;

class RecordingJob : public Job {
public:
    RecordingJob(int id, std::vector<int>* order, XSyncMutex* lock, DWORD workMs)
        : mId(id), mOrder(order), mLock(lock), mWorkMs(workMs)
    {
    }
    void Run() override
    {
        {
            XSyncLock hold(mLock, 0);
            mOrder->push_back(mId);
        }
        if (mWorkMs != 0)
            Sleep(mWorkMs);
        finished = true;
    }
    std::atomic<bool> finished{false};

private:
    int mId;
    std::vector<int>* mOrder;
    XSyncMutex* mLock;
    DWORD mWorkMs;
};

// Keeps its thread until released.
class BlockingJob : public Job {
public:
    BlockingJob() : started(false), release(false) {}
    void Run() override
    {
        started.Signal();
        WaitForSingleObject(release.GetHandle(), kFinishMs);
    }
    XSyncEvent started;
    XSyncEvent release;
};

class ThrowingJob : public Job {
public:
    void Run() override { throw std::runtime_error("job failed"); }
};

class CountingJob : public Job {
public:
    void Run() override { ++runs; }
    std::atomic<int> runs{0};
};

class WorkerPoolTest : public testing::Test {
protected:
    void TearDown() override
    {
        SetProcessorCountOverride(0);
        SetThreadStartFailuresForTest(0);
        SetSyncCreationFailuresForTest(0);
        SetHeldSpinLimitForTest(0);
    }

    std::unique_ptr<WorkerPool> MakePool(int processors)
    {
        SetProcessorCountOverride(processors);
        std::unique_ptr<WorkerPool> pool(new WorkerPool);
        SetProcessorCountOverride(0);
        return pool;
    }

    // Destroys the pool, bounded.
    bool DestroyWithin(std::unique_ptr<WorkerPool>& pool, DWORD ms)
    {
        WorkerPool* p = pool.release();
        return FinishesWithin(ms, [p] { delete p; });
    }

    // Posts every job and waits for as many acknowledgements, bounded.
    bool RunBatch(WorkerPool* pool, const std::vector<Job*>& batch)
    {
        for (Job* job : batch) {
            if (pool->PostJob(job) != noErr)
                return false;
        }
        int count = int(batch.size());
        return FinishesWithin(kFinishMs, [pool, count] { pool->WaitForJobs(count); });
    }
};

}  // namespace

TEST_F(WorkerPoolTest, ThreadCountIsProcessorCountCappedAtFour)
{
    const struct {
        int processors;
        int threads;
    } cases[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {8, 4}, {16, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processors);
        std::unique_ptr<WorkerPool> pool = MakePool(c.processors);
        EXPECT_EQ(pool->GetThreadCount(), c.threads);
        EXPECT_EQ(pool->RunningThreadCount(), c.threads);
        EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
    }
}

TEST_F(WorkerPoolTest, ProcessorCountOverrideAndRealCount)
{
    SetProcessorCountOverride(8);
    EXPECT_EQ(ProcessorCount(), 8);
    EXPECT_TRUE(HasMultipleProcessors());
    SetProcessorCountOverride(1);
    EXPECT_FALSE(HasMultipleProcessors());
    SetProcessorCountOverride(0);
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(ProcessorCount(), int(info.dwNumberOfProcessors));
}

TEST_F(WorkerPoolTest, WaitForJobsReturnsOnlyAfterEveryJobHasRun)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    ASSERT_EQ(pool->RunningThreadCount(), 4);
    std::vector<int> order;
    XSyncMutex lock;
    std::vector<std::unique_ptr<RecordingJob>> jobs;
    std::vector<Job*> batch;
    for (int i = 0; i < 16; ++i) {
        // Later jobs are slower so that an early return would find some unfinished.
        jobs.emplace_back(new RecordingJob(i, &order, &lock, DWORD(2 + (i % 4) * 5)));
        batch.push_back(jobs.back().get());
    }
    ASSERT_TRUE(RunBatch(pool.get(), batch));
    for (auto& job : jobs)
        EXPECT_TRUE(job->finished.load());
    EXPECT_EQ(order.size(), 16u);

    // The threads are reused for a second batch.
    for (auto& job : jobs)
        job->finished = false;
    ASSERT_TRUE(RunBatch(pool.get(), batch));
    for (auto& job : jobs)
        EXPECT_TRUE(job->finished.load());
    EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
}

TEST_F(WorkerPoolTest, JobPostedLastIsTakenFirst)
{
    std::unique_ptr<WorkerPool> pool = MakePool(1);
    ASSERT_EQ(pool->RunningThreadCount(), 1);
    BlockingJob blocker;
    ASSERT_EQ(pool->PostJob(&blocker), noErr);
    ASSERT_EQ(WaitForSingleObject(blocker.started.GetHandle(), kFinishMs), WAIT_OBJECT_0);

    std::vector<int> order;
    XSyncMutex lock;
    RecordingJob a(1, &order, &lock, 0), b(2, &order, &lock, 0), c(3, &order, &lock, 0);
    ASSERT_EQ(pool->PostJob(&a), noErr);
    ASSERT_EQ(pool->PostJob(&b), noErr);
    ASSERT_EQ(pool->PostJob(&c), noErr);
    blocker.release.Signal();
    WorkerPool* p = pool.get();
    ASSERT_TRUE(FinishesWithin(kFinishMs, [p] { p->WaitForJobs(4); }));
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
}

TEST_F(WorkerPoolTest, WaitingForNoJobsReturnsAtOnce)
{
    std::unique_ptr<WorkerPool> pool = MakePool(2);
    WorkerPool* p = pool.get();
    EXPECT_TRUE(FinishesWithin(kFinishMs, [p] {
        p->WaitForJobs(0);
        p->WaitForJobs(-3);
    }));
    EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
}

TEST_F(WorkerPoolTest, ThrowingJobIsAcknowledgedAndThreadsKeepWorking)
{
    std::unique_ptr<WorkerPool> pool = MakePool(2);
    ThrowingJob thrower1, thrower2, thrower3;
    CountingJob counter;
    ASSERT_TRUE(RunBatch(pool.get(), {&thrower1, &counter, &thrower2, &thrower3}));
    EXPECT_EQ(counter.runs.load(), 1);
    // Both threads survived: a batch that needs two threads at once still completes.
    BlockingJob held;
    ASSERT_EQ(pool->PostJob(&held), noErr);
    ASSERT_EQ(WaitForSingleObject(held.started.GetHandle(), kFinishMs), WAIT_OBJECT_0);
    ASSERT_TRUE(RunBatch(pool.get(), {&counter}));
    EXPECT_EQ(counter.runs.load(), 2);
    held.release.Signal();
    WorkerPool* p = pool.get();
    ASSERT_TRUE(FinishesWithin(kFinishMs, [p] { p->WaitForJobs(1); }));
    EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
}

TEST_F(WorkerPoolTest, ThreadsThatFailedToStartAreNotCountedOrWaitedFor)
{
    MessageBoxWatcher watcher("ZFX API Error", IDOK);
    SetThreadStartFailuresForTest(1);
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    SetThreadStartFailuresForTest(0);
    EXPECT_EQ(watcher.Count(), 1);  // each failed start is shown
    EXPECT_EQ(pool->GetThreadCount(), 4);
    EXPECT_EQ(pool->RunningThreadCount(), 3);

    std::vector<std::unique_ptr<CountingJob>> jobs;
    std::vector<Job*> batch;
    for (int i = 0; i < 16; ++i) {
        jobs.emplace_back(new CountingJob);
        batch.push_back(jobs.back().get());
    }
    ASSERT_TRUE(RunBatch(pool.get(), batch));
    for (auto& job : jobs)
        EXPECT_EQ(job->runs.load(), 1);
    EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
}

TEST_F(WorkerPoolTest, PoolWithNoStartedThreadHasNoneAndDestroys)
{
    MessageBoxWatcher watcher("ZFX API Error", IDOK);
    SetThreadStartFailuresForTest(-1);
    std::unique_ptr<WorkerPool> pool = MakePool(2);
    SetThreadStartFailuresForTest(0);
    EXPECT_EQ(watcher.Count(), 2);
    EXPECT_EQ(pool->RunningThreadCount(), 0);
    EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
}

TEST_F(WorkerPoolTest, QueueMissingAnyKernelObjectStartsNoThread)
{
    // Two queues of one event each: fail each in turn.
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        SetSyncCreationFailuresForTest(1, k);
        std::unique_ptr<WorkerPool> pool = MakePool(4);
        SetSyncCreationFailuresForTest(0);
        EXPECT_EQ(pool->RunningThreadCount(), 0);
        EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
    }
}

TEST_F(WorkerPoolTest, QueueIsLastInFirstOutAndFreesWhatIsLeft)
{
    JobQueue queue;
    ASSERT_TRUE(queue.IsValid());
    int a = 0, b = 0;
    ASSERT_EQ(queue.Post(2, &a), noErr);
    ASSERT_EQ(queue.Post(7, &b), noErr);
    ASSERT_EQ(queue.Post(4, nullptr), noErr);
    int32_t message = 0;
    void* data = &a;
    ASSERT_EQ(queue.Take(&message, &data), noErr);
    EXPECT_EQ(message, 4);
    EXPECT_EQ(data, nullptr);
    ASSERT_EQ(queue.Take(nullptr, &data), noErr);
    EXPECT_EQ(data, &b);
    // The node left is freed by the destructor.
}

namespace {

// Marks its own slot, so that a job run twice or never shows.
class TallyJob : public Job {
public:
    void Run() override { InterlockedIncrement(&runs); }
    volatile LONG runs = 0;
};

// Posts jobs first .. end - 1 once `go` is set, then waits for as many acknowledgements.
struct Poster {
    WorkerPool* pool;
    TallyJob* jobs;
    int first, end;
    HANDLE go;
    int posted = 0;
    bool done = false;
};

DWORD WINAPI PostAndWait(void* parameter)
{
    Poster& p = *static_cast<Poster*>(parameter);
    WaitForSingleObject(p.go, INFINITE);
    for (int i = p.first; i < p.end; ++i)
        if (p.pool->PostJob(&p.jobs[i]) == noErr)
            ++p.posted;
    p.pool->WaitForJobs(p.posted);
    p.done = true;
    return 0;
}

}  // namespace

TEST_F(WorkerPoolTest, TwoPostersAtOnceLoseNoneOfAHundredThousandTinyJobs)
{
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    ASSERT_EQ(pool->RunningThreadCount(), 4);
    const int kJobs = 100000;
    std::unique_ptr<TallyJob[]> jobs(new TallyJob[kJobs]);
    // The two batches share the done queue, so each poster may take the other's acknowledgements;
    // both return only once every job has been acknowledged.
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::unique_ptr<Poster[]> posters(new Poster[2]{{pool.get(), jobs.get(), 0, kJobs / 2, go},
                                                    {pool.get(), jobs.get(), kJobs / 2, kJobs, go}});
    const bool finished = bounded_run::BothFinishWithin(60000, PostAndWait, &posters[0], &posters[1], go);
    if (!finished) {
        // Left to the threads still using them.
        posters.release();
        jobs.release();
        pool.release();
        FAIL() << "the posters did not finish";
    }
    CloseHandle(go);
    ASSERT_TRUE(posters[0].done && posters[1].done);
    EXPECT_EQ(posters[0].posted + posters[1].posted, kJobs);
    int missing = 0, repeated = 0;
    for (int i = 0; i < kJobs; ++i) {
        missing += jobs[i].runs == 0 ? 1 : 0;
        repeated += jobs[i].runs > 1 ? 1 : 0;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(repeated, 0);
    EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
}

TEST_F(WorkerPoolTest, APoolDestroyedWhileItsThreadsSpinEndsAtOnce)
{
    // Threads that have just run a job spin on the queue for a moment before they block; a pool
    // destroyed then must not wait out the spin, let alone the bound of a stuck thread's exit.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<WorkerPool> pool = MakePool(8);
        ASSERT_EQ(pool->RunningThreadCount(), 4);
        WorkerPool* p = pool.release();
        bool spinning = false;
        DWORD destroyMs = 0;
        EXPECT_TRUE(FinishesWithin(kFinishMs, [p, &spinning, &destroyMs] {
            CountingJob counter;
            // Batches until threads are seen spinning (a busy machine may keep them from it).
            for (int i = 0; i < 200 && !spinning; ++i) {
                for (int k = 0; k < 4; ++k)
                    p->PostJob(&counter);
                p->WaitForJobs(4);
                spinning = p->IdleSpinners() > 0;
            }
            const DWORD start = GetTickCount();
            delete p;
            destroyMs = GetTickCount() - start;
        }));
        EXPECT_LT(destroyMs, 1000u) << (spinning ? "spinning" : "threads had blocked");
    }
}

namespace {

// Polls until `done` holds, at most `ms`.
bool Within(DWORD ms, const std::function<bool()>& done)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms)
            return false;
        Sleep(1);
    }
    return true;
}

}  // namespace

TEST_F(WorkerPoolTest, AHeldPoolKeepsItsSharesThreadsAwakeBetweenBatchesUntilReleased)
{
    const struct {
        int processors;
        int awake;  // the shares beside the holder's
    } cases[] = {{8, 4}, {3, 2}, {2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processors);
        // Long enough that a busy machine's delays do not end the held spin here.
        SetHeldSpinLimitForTest(60000);
        std::unique_ptr<WorkerPool> pool = MakePool(c.processors);
        WorkerPool* p = pool.get();
        ASSERT_EQ(p->ShareCount() - 1, c.awake);
        // Threads that have never had work block after their first spin.
        ASSERT_TRUE(Within(2000, [p] { return p->IdleSpinners() == 0; }));
        {
            PoolHold hold(p);
            // The hold wakes them; no more stay awake than the shares beside the holder's.
            EXPECT_TRUE(Within(2000, [&] { return p->IdleSpinners() == c.awake; }));
            for (int round = 0; round < 3; ++round) {
                // Far longer than a thread's own spin, and than the held one's usual limit.
                Sleep(20);
                EXPECT_EQ(p->IdleSpinners(), c.awake) << round;
                CountingJob counter;
                std::vector<Job*> batch(c.awake, &counter);
                ASSERT_TRUE(RunBatch(p, batch));
                EXPECT_EQ(counter.runs.load(), c.awake);
                EXPECT_TRUE(Within(2000, [&] { return p->IdleSpinners() == c.awake; })) << round;
            }
        }
        // Released: they block again.
        EXPECT_TRUE(Within(2000, [p] { return p->IdleSpinners() == 0; }));
        // Held but left without work past the limit, they block too.
        p->Hold();
        EXPECT_TRUE(Within(2000, [&] { return p->IdleSpinners() == c.awake; }));
        SetHeldSpinLimitForTest(5);
        EXPECT_TRUE(Within(2000, [p] { return p->IdleSpinners() == 0; }));
        p->Release();
        SetHeldSpinLimitForTest(60000);
        // A pool destroyed while held threads spin ends at once.
        p->Hold();
        EXPECT_TRUE(Within(2000, [&] { return p->IdleSpinners() == c.awake; }));
        const DWORD start = GetTickCount();
        EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
        EXPECT_LT(GetTickCount() - start, 1000u);
    }
    SetHeldSpinLimitForTest(0);
}

namespace {

// A taker of exactly one message from a queue, on a thread of its own.
struct OneTaker {
    JobQueue* queue = nullptr;
    std::atomic<bool> took{false};
    HANDLE thread = nullptr;

    static DWORD WINAPI Main(void* self)
    {
        OneTaker* t = static_cast<OneTaker*>(self);
        int32_t message = 0;
        void* data = nullptr;
        if (t->queue->Take(&message, &data) == noErr)
            t->took = true;
        return 0;
    }
    void Start(JobQueue* q)
    {
        queue = q;
        took = false;
        thread = CreateThread(nullptr, 0, Main, this, 0, nullptr);
    }
    void Join()
    {
        if (thread == nullptr)
            return;
        WaitForSingleObject(thread, kFinishMs);
        CloseHandle(thread);
        thread = nullptr;
    }
};

}  // namespace

TEST_F(WorkerPoolTest, MessagesBeyondTheHeldSpinnersReachBlockedTakers)
{
    // A held spinner may take one message without a signal; each further message must still wake
    // a blocked taker, every round, however many the spinner took before.
    SetHeldSpinLimitForTest(60000);
    JobQueue queue;
    ASSERT_TRUE(queue.IsValid());
    queue.Hold(1);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        OneTaker takers[3];
        takers[0].Start(&queue);
        // Far past its own spin: it looks on for the hold.
        ASSERT_TRUE(Within(2000, [&] { return queue.Spinners() == 1; }));
        Sleep(20);
        takers[1].Start(&queue);
        takers[2].Start(&queue);
        // Refused a held spin, the other two block.
        Sleep(20);
        ASSERT_TRUE(Within(2000, [&] { return queue.Spinners() == 1; }));
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(queue.Post(kJobMessageRun, nullptr), noErr);
        EXPECT_TRUE(Within(2000, [&] { return takers[0].took && takers[1].took && takers[2].took; }));
        queue.Withdraw(kJobMessageRun, nullptr);
        for (int i = 0; i < 3; ++i)
            if (!takers[i].took)
                queue.Post(kJobMessageQuit, nullptr);
        for (OneTaker& t : takers)
            t.Join();
    }
    queue.Release();
}

TEST_F(WorkerPoolTest, ARenderHoldsOnlyAPoolOfThreeSharesOrMore)
{
    const struct {
        int processors;
        bool held;
    } cases[] = {{8, true}, {3, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processors);
        std::unique_ptr<WorkerPool> pool = MakePool(c.processors);
        EXPECT_EQ(PoolToHoldForRender(pool.get()), c.held ? pool.get() : nullptr);
        EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
    }
    EXPECT_EQ(PoolToHoldForRender(nullptr), nullptr);
}

TEST_F(WorkerPoolTest, ShareCountIsTheThreadsAndTheCallerWithinTheProcessors)
{
    const struct {
        int processors;
        int shares;
    } cases[] = {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {8, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.processors);
        std::unique_ptr<WorkerPool> pool = MakePool(c.processors);
        EXPECT_EQ(pool->ShareCount(), c.shares);
        EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
    }
    // A thread that did not start takes no share.
    MessageBoxWatcher watcher("ZFX API Error", IDOK);
    SetThreadStartFailuresForTest(2);
    std::unique_ptr<WorkerPool> pool = MakePool(8);
    SetThreadStartFailuresForTest(0);
    EXPECT_EQ(pool->ShareCount(), 3);
    EXPECT_TRUE(DestroyWithin(pool, kFinishMs));
}

TEST_F(WorkerPoolTest, ThreadMainWithoutPoolEndsAtOnce)
{
    EXPECT_EQ(int32_t(WorkerThreadMain(nullptr)), int32_t(paramErr));
}
