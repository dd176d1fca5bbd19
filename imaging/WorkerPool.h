// A small pool of worker threads fed through a message queue; one batch at a time per pool.
#pragma once
#include "port/MacTypes.h"
#include "port/XSync.h"

// A unit of work. The poster owns it and keeps it alive until it has waited for it.
class Job {
public:
    virtual ~Job() {}
    virtual void Run() = 0;
};

// A LIFO list of messages that one taker at a time waits on.
class JobQueue {
public:
    JobQueue();
    ~JobQueue();

    // 0, or memFullErr when the message cannot be queued.
    OSErr Post(int32_t message, void* data);
    // Blocks until a message is there and removes it; non-zero only when the queue is unusable.
    OSErr Take(int32_t* message, void** data);

    // False when one of its kernel objects could not be made; such a queue must not be used.
    bool IsValid() const;

    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

private:
    struct Node {
        int32_t message;
        void* data;
        Node* next;
    };

    XSyncEvent mReady;
    XSyncMutex mListLock;
    XSyncMutex mTakerLock;
    Node* mHead;
};

enum : int32_t {
    kJobMessageRun = 2,
    kJobMessageQuit = 3,
    kJobMessageDone = 4,
};

class WorkerPool;

// One worker thread; its pool is null when no thread is running for it.
class WorkerThread {
public:
    WorkerThread();
    ~WorkerThread();

    // 0, or memFullErr when the thread cannot be created (the record then stays empty).
    OSErr Start(WorkerPool* pool);
    // Sends one quit message and waits for one acknowledgement.
    OSErr Stop();
    // Waits for the thread to end after it took a quit, then lets go of its handle.
    void Join();

    bool IsRunning() const { return mPool != nullptr; }

    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

private:
    WorkerPool* mPool;
    HANDLE mThread;
};

class WorkerPool {
public:
    WorkerPool();
    ~WorkerPool();

    OSErr PostJob(Job* job);
    // Counts acknowledgements, not particular jobs.
    void WaitForJobs(int count);
    void WaitOneDone();
    void SignalDone();
    OSErr NextMessage(int32_t* message, void** data);
    int32_t ThreadLoop();

    // Threads that actually started; a pool without any must not be used.
    int32_t RunningThreadCount() const;
    int32_t GetThreadCount() const { return threadCount; }

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

private:
    friend class WorkerThread;

    int32_t threadCount;
    WorkerThread* threads;
    JobQueue jobs;
    JobQueue done;
};

DWORD WINAPI WorkerThreadMain(void* parameter);

int ProcessorCount();
bool HasMultipleProcessors();

// Test seams: a processor count to report instead of the machine's (0 = the real one), and a
// number of coming thread starts to fail as if the system refused them (-1 = all of them).
void SetProcessorCountOverride(int count);
void SetThreadStartFailuresForTest(int count);
