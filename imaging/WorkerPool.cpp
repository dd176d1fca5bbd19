#include "imaging/WorkerPool.h"

#include "port/ErrorBox.h"

#include <atomic>
#include <new>

namespace {
const int kMaxThreads = 4;
// A thread that took its quit message ends at once; the bound only guards against a stuck exit.
const DWORD kJoinTimeoutMs = 5000;

std::atomic<int> gProcessorCountOverride{0};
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

// ---------------------------------------------------------------------------------------------
// JobQueue

JobQueue::JobQueue() : mReady(true), mHead(nullptr) {}

JobQueue::~JobQueue()
{
    XSyncLock lock(&mListLock, 0);
    while (mHead != nullptr) {
        Node* next = mHead->next;
        delete mHead;
        mHead = next;
    }
}

bool JobQueue::IsValid() const
{
    return mReady.IsValid() && mListLock.IsValid() && mTakerLock.IsValid();
}

OSErr JobQueue::Post(int32_t message, void* data)
{
    XSyncLock lock(&mListLock, 0);
    Node* node = new (std::nothrow) Node;
    if (node == nullptr)
        return memFullErr;
    node->message = message;
    node->data = data;
    node->next = mHead;
    mHead = node;
    mReady.Signal();
    return noErr;
}

OSErr JobQueue::Take(int32_t* message, void** data)
{
    XSyncLock taker(&mTakerLock, 0);
    XSyncLock ready(&mReady, 0);
    XSyncLock list(&mListLock, 0);
    // Only a queue whose objects are missing gets here without a message.
    if (!ready.acquired || mHead == nullptr)
        return paramErr;
    Node* node = mHead;
    if (message != nullptr)
        *message = node->message;
    if (data != nullptr)
        *data = node->data;
    mHead = node->next;
    delete node;
    if (mHead != nullptr)
        mReady.Signal();
    return noErr;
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

WorkerPool::WorkerPool() : threadCount(0), threads(nullptr)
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
    for (int32_t i = 0; i < threadCount; ++i)
        threads[i].Start(this);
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

OSErr WorkerPool::PostJob(Job* job)
{
    return jobs.Post(kJobMessageRun, job);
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
            try {
                if (data != nullptr)
                    static_cast<Job*>(data)->Run();
            } catch (...) {
            }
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
