#include "imaging/WorkerPool.h"

#include "imaging/WorkCost.h"
#include "port/ErrorBox.h"
#include "port/XProcessors.h"
#include "port/XSpinWait.h"

#include <atomic>
#include <new>

namespace {
const int kMaxThreads = 4;
// A thread that took its quit message ends at once; the bound only guards against a stuck exit.
const DWORD kJoinTimeoutMs = 5000;

std::atomic<int> gProcessorCountOverride{0};
// How long a held thread looks for work before it blocks all the same.
volatile LONG gHeldSpinMs = 10;
std::atomic<int> gThreadStartFailures{0};

bool ThreadStartForcedToFail()
{
    int n = gThreadStartFailures.load();
    while (n != 0) {
        if (n < 0)
            return true;
        if (gThreadStartFailures.compare_exchange_weak(n, n - 1))
            return true;
    }
    return false;
}
}  // namespace

void SetProcessorCountOverride(int count)
{
    gProcessorCountOverride.store(count > 0 ? count : 0);
}

void SetHeldSpinLimitForTest(int milliseconds)
{
    InterlockedExchange(&gHeldSpinMs, milliseconds > 0 ? milliseconds : 10);
}

void SetThreadStartFailuresForTest(int count)
{
    gThreadStartFailures.store(count);
}

int ProcessorCount()
{
    int forced = gProcessorCountOverride.load();
    if (forced > 0)
        return forced;
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return int(info.dwNumberOfProcessors);
}

bool HasMultipleProcessors()
{
    return ProcessorCount() > 1;
}

int AvailableProcessorCount()
{
    int forced = gProcessorCountOverride.load();
    if (forced > 0)
        return forced;
    return AffinityLimitedProcessorCount(ProcessorCount());
}

// ---------------------------------------------------------------------------------------------
// JobQueue

JobQueue::JobQueue()
    : mReady(true), mSleepers(0), mSpinners(0), mSignalPending(0), mHolds(0), mHeldMost(0),
      mHeldSpinners(0), mWakesOwed(0), mHead(nullptr), mCrowded(false)
{
}

JobQueue::~JobQueue()
{
    mListLock.Lock(mCrowded);
    while (mHead != nullptr) {
        Node* next = mHead->next;
        delete mHead;
        mHead = next;
    }
    mListLock.UnlockFenced();
}

bool JobQueue::IsValid() const
{
    return mReady.IsValid();
}

OSErr JobQueue::Post(int32_t message, void* data)
{
    Node* node = new (std::nothrow) Node;
    if (node == nullptr)
        return memFullErr;
    node->message = message;
    node->data = data;
    mListLock.Lock(mCrowded);
    node->next = mHead;
    mHead = node;
    mListLock.UnlockFenced();
    // A taker counts itself a sleeper before its last look at the list, and this reads the count
    // after the push: either that look finds the node or this sees the sleeper. One signal is
    // enough until a taker wakes on it; the woken taker passes it on while messages remain.
    if (mSleepers != 0 && InterlockedExchange(&mSignalPending, 1) == 0)
        mReady.Signal();
    return noErr;
}

bool JobQueue::TryTake(int32_t* message, void** data)
{
    if (mHead == nullptr)
        return false;
    mListLock.Lock(mCrowded);
    Node* node = mHead;
    if (node != nullptr)
        mHead = node->next;
    const bool more = mHead != nullptr;
    mListLock.UnlockFenced();
    if (node == nullptr)
        return false;
    if (message != nullptr)
        *message = node->message;
    if (data != nullptr)
        *data = node->data;
    delete node;
    // Another blocked taker may be owed this message's neighbour.
    if (more && mSleepers != 0 && InterlockedExchange(&mSignalPending, 1) == 0)
        mReady.Signal();
    return true;
}

int32_t JobQueue::Withdraw(int32_t message, void* data)
{
    Node* gone = nullptr;
    int32_t count = 0;
    mListLock.Lock(mCrowded);
    for (Node* volatile* link = &mHead; *link != nullptr;) {
        Node* node = *link;
        if (node->message == message && node->data == data) {
            *link = node->next;
            node->next = gone;
            gone = node;
            ++count;
        } else {
            link = &node->next;
        }
    }
    mListLock.UnlockFenced();
    // Freed outside the lock, which takers spin on.
    while (gone != nullptr) {
        Node* next = gone->next;
        delete gone;
        gone = next;
    }
    return count;
}

OSErr JobQueue::Take(int32_t* message, void** data)
{
    if (!mReady.IsValid())
        return paramErr;
    for (;;) {
        if (TryTake(message, data))
            return noErr;
        InterlockedIncrement(&mSpinners);
        XSpinWait spin(mCrowded);
        bool taken = false;
        while (!taken && spin.Pause())
            taken = TryTake(message, data);
        if (!taken && mHolds != 0)
            taken = TryTakeWhileHeld(message, data);
        InterlockedDecrement(&mSpinners);
        if (taken)
            return noErr;

        InterlockedIncrement(&mSleepers);
        if (TryTake(message, data)) {
            InterlockedDecrement(&mSleepers);
            return noErr;
        }
        const bool woken = mReady.Wait(0);
        InterlockedExchange(&mSignalPending, 0);
        InterlockedDecrement(&mSleepers);
        PassWakeOn();
        if (!woken)
            return paramErr;
    }
}

void JobQueue::Hold(int32_t spinnersMost)
{
    InterlockedExchange(&mHeldMost, spinnersMost);
    InterlockedIncrement(&mHolds);
}

void JobQueue::Release()
{
    InterlockedDecrement(&mHolds);
}

void JobQueue::Wake(int32_t count)
{
    if (count <= 0)
        return;
    InterlockedExchange(&mWakesOwed, count);
    PassWakeOn();
}

void JobQueue::PassWakeOn()
{
    LONG owed = mWakesOwed;
    while (owed > 0) {
        const LONG seen = InterlockedCompareExchange(&mWakesOwed, owed - 1, owed);
        if (seen == owed) {
            if (mSleepers != 0 && InterlockedExchange(&mSignalPending, 1) == 0)
                mReady.Signal();
            return;
        }
        owed = seen;
    }
}

bool JobQueue::TryTakeWhileHeld(int32_t* message, void** data)
{
    // No more spinners than the processors beside the holder's: more would take its processor.
    if (InterlockedIncrement(&mHeldSpinners) > mHeldMost) {
        InterlockedDecrement(&mHeldSpinners);
        return false;
    }
    LARGE_INTEGER f, t;
    QueryPerformanceFrequency(&f);
    const LONGLONG giveEvery = f.QuadPart / 20000;  // 50 us
    QueryPerformanceCounter(&t);
    const LONGLONG start = t.QuadPart;
    LONGLONG given = start;
    bool taken = false;
    for (int rounds = 1; !taken && mHolds != 0; ++rounds) {
        YieldProcessor();
        if (rounds % XSpinWait::kPausesPerLook == 0) {
            QueryPerformanceCounter(&t);
            if (t.QuadPart - start > f.QuadPart * gHeldSpinMs / 1000)
                break;
            // Another program's thread waiting for this processor gets it now and then.
            if (t.QuadPart - given > giveEvery) {
                SwitchToThread();
                given = t.QuadPart;
            }
        }
        taken = TryTake(message, data);
    }
    InterlockedDecrement(&mHeldSpinners);
    return taken;
}

// ---------------------------------------------------------------------------------------------
// WorkerThread

WorkerThread::WorkerThread() : mPool(nullptr), mThread(nullptr) {}

WorkerThread::~WorkerThread()
{
    if (mPool != nullptr)
        Stop();
    Join();
}

OSErr WorkerThread::Start(WorkerPool* pool)
{
    mPool = pool;
    HANDLE thread = nullptr;
    if (ThreadStartForcedToFail())
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    else
        thread = CreateThread(nullptr, 0, WorkerThreadMain, pool, 0, nullptr);
    if (thread == nullptr) {
        ShowApiError(int32_t(GetLastError()));
        // No thread serves this record: it must not be stopped or waited for.
        mPool = nullptr;
        return memFullErr;
    }
    mThread = thread;
    return noErr;
}

OSErr WorkerThread::Stop()
{
    WorkerPool* pool = mPool;
    if (pool == nullptr)
        return noErr;
    mPool = nullptr;
    // Without a queued quit no acknowledgement would ever come.
    OSErr err = pool->jobs.Post(kJobMessageQuit, nullptr);
    if (err != noErr)
        return err;
    return pool->done.Take(nullptr, nullptr);
}

void WorkerThread::Join()
{
    if (mThread == nullptr)
        return;
    WaitForSingleObject(mThread, kJoinTimeoutMs);
    CloseHandle(mThread);
    mThread = nullptr;
}

// ---------------------------------------------------------------------------------------------
// WorkerPool

WorkerPool::WorkerPool()
    : threadCount(0), threads(nullptr), shareCount(1), runNanoseconds(0), longestRunNanoseconds(0)
{
    // A queue without its event or mutexes cannot carry work: such a pool starts no thread.
    if (!jobs.IsValid() || !done.IsValid())
        return;
    int count = ProcessorCount();
    if (count > kMaxThreads)
        count = kMaxThreads;
    if (count < 0)
        count = 0;
    threads = new (std::nothrow) WorkerThread[count];
    if (threads == nullptr)
        return;
    threadCount = count;
    // The threads and the calling thread may outnumber the processors: spinning then yields.
    const int32_t processors = AvailableProcessorCount();
    const bool crowded = threadCount + 1 > processors;
    jobs.SetCrowded(crowded);
    done.SetCrowded(crowded);
    for (int32_t i = 0; i < threadCount; ++i)
        threads[i].Start(this);
    const int32_t running = RunningThreadCount();
    shareCount = running + 1 < processors ? running + 1 : processors;
    if (shareCount < 1)
        shareCount = 1;
}

WorkerPool::~WorkerPool()
{
    // Every quit first, then the joins: any thread may take any record's quit.
    for (int32_t i = 0; i < threadCount; ++i)
        threads[i].Stop();
    for (int32_t i = 0; i < threadCount; ++i)
        threads[i].Join();
    delete[] threads;
}

int32_t WorkerPool::RunningThreadCount() const
{
    int32_t running = 0;
    for (int32_t i = 0; i < threadCount; ++i) {
        if (threads[i].IsRunning())
            ++running;
    }
    return running;
}

void WorkerPool::ResetRunTimes()
{
    InterlockedExchange(&runNanoseconds, 0);
    InterlockedExchange(&longestRunNanoseconds, 0);
}

void WorkerPool::Hold()
{
    const int32_t most = shareCount - 1;
    jobs.Hold(most);
    // Blocked threads are woken now, while the holder works on, rather than by the first batch.
    jobs.Wake(most - jobs.Spinners());
}

void WorkerPool::Release()
{
    jobs.Release();
}

WorkerPool* PoolToHoldForRender(WorkerPool* pool)
{
    return pool != nullptr && pool->ShareCount() > 2 ? pool : nullptr;
}

OSErr WorkerPool::PostJob(Job* job)
{
    return jobs.Post(kJobMessageRun, job);
}

int32_t WorkerPool::WithdrawJob(Job* job)
{
    return job != nullptr ? jobs.Withdraw(kJobMessageRun, job) : 0;
}

void WorkerPool::WaitForJobs(int count)
{
    for (int i = 0; i < count; ++i)
        WaitOneDone();
}

void WorkerPool::WaitOneDone()
{
    done.Take(nullptr, nullptr);
}

void WorkerPool::SignalDone()
{
    done.Post(kJobMessageDone, nullptr);
}

OSErr WorkerPool::NextMessage(int32_t* message, void** data)
{
    return jobs.Take(message, data);
}

void WorkerPool::NoteRun(LONGLONG ticks)
{
    // Saturated near a second: such a batch is long enough for any decision.
    const LONG kMost = 0x3FFFFFFF;
    const double ns = CounterMicroseconds(ticks) * 1000.0;
    const LONG took = ns < 0 ? 0 : ns > kMost ? kMost : LONG(ns);
    LONG sum = runNanoseconds;
    for (;;) {
        const LONG next = sum < kMost - took ? sum + took : kMost;
        const LONG seen = InterlockedCompareExchange(&runNanoseconds, next, sum);
        if (seen == sum)
            break;
        sum = seen;
    }
    LONG longest = longestRunNanoseconds;
    while (took > longest) {
        const LONG seen = InterlockedCompareExchange(&longestRunNanoseconds, took, longest);
        if (seen == longest)
            break;
        longest = seen;
    }
}

int32_t WorkerPool::ThreadLoop()
{
    for (;;) {
        int32_t message = 0;
        void* data = nullptr;
        if (NextMessage(&message, &data) != noErr)
            return paramErr;
        bool stop = false;
        if (message == kJobMessageRun) {
            // A failing job must neither end the thread nor leave its poster waiting.
            const LONGLONG start = CounterNow();
            try {
                if (data != nullptr)
                    static_cast<Job*>(data)->Run();
            } catch (...) {
            }
            NoteRun(CounterNow() - start);
        } else if (message == kJobMessageQuit) {
            stop = true;
        }
        SignalDone();
        if (stop)
            return 0;
    }
}

// Nothing may unwind through the system's thread frame.
DWORD WINAPI WorkerThreadMain(void* parameter)
{
    if (parameter == nullptr)
        return DWORD(int32_t(paramErr));
    try {
        return DWORD(static_cast<WorkerPool*>(parameter)->ThreadLoop());
    } catch (...) {
        return DWORD(int32_t(paramErr));
    }
}
