// A small pool of worker threads fed through a message queue; one batch at a time per pool.
#pragma once
#include "port/MacTypes.h"
#include "port/ScopedHold.h"
#include "port/XSpinLock.h"
#include "port/XSync.h"

// A unit of work. The poster owns it and keeps it alive until it has waited for it.
class Job {
public:
    virtual ~Job() {}
    virtual void Run() = 0;
};

// A LIFO list of messages. A taker looks at the list, spins on it for a moment, and only then
// blocks on the event; a poster signals the event only when a taker is blocked. So while threads
// are busy or have just finished, messages pass without a kernel call.
class JobQueue {
public:
    JobQueue();
    ~JobQueue();

    // 0, or memFullErr when the message cannot be queued.
    OSErr Post(int32_t message, void* data);
    // Blocks until a message is there and removes it; non-zero only when the queue is unusable.
    OSErr Take(int32_t* message, void** data);
    // Removes every message still queued that carries `message` and `data`; how many it removed.
    int32_t Withdraw(int32_t message, void* data);

    // False when its event could not be made; such a queue must not be used.
    bool IsValid() const;

    // More takers than processors: a spinning taker gives its processor away at every look.
    void SetCrowded(bool crowded) { mCrowded = crowded; }
    // Takers looking at the list without blocking: a message posted now reaches one of them
    // without a signal.
    int32_t Spinners() const { return int32_t(mSpinners); }
    // While held (holds nest), up to `spinnersMost` takers whose spin ran out keep looking at the
    // list instead of blocking, for as long as 10 ms without a message: the batches of one render
    // then find them awake however long the work between them. Holding wakes blocked takers.
    void Hold(int32_t spinnersMost);
    void Release();
    // Wakes up to `count` blocked takers, each passing the wake on to the next, without a message.
    void Wake(int32_t count);

    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

private:
    struct Node {
        int32_t message;
        void* data;
        Node* next;
    };

    // Removes the head when there is one.
    bool TryTake(int32_t* message, void** data);
    // A spinning taker's look at the list while the queue is held; true when it took a message.
    bool TryTakeWhileHeld(int32_t* message, void** data);
    // A woken taker passes a wake still owed on to the next blocked one.
    void PassWakeOn();

    XSyncEvent mReady;              // auto-reset; signalled only for a blocked taker
    XSpinLock mListLock;            // held while a thread changes the list
    volatile LONG mSleepers;        // takers blocked on the event, or about to block
    volatile LONG mSpinners;        // takers spinning on the list
    volatile LONG mSignalPending;   // a signal was sent that no taker has woken on yet
    volatile LONG mHolds;           // nested holds
    volatile LONG mHeldMost;        // takers that may spin while held
    volatile LONG mHeldSpinners;    // takers spinning past their spin because of a hold
    volatile LONG mWakesOwed;       // blocked takers still to wake for a hold
    Node* volatile mHead;
    bool mCrowded;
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
    // Takes back the posts of `job` that no thread has taken yet: they will neither run nor be
    // acknowledged. How many it took back.
    int32_t WithdrawJob(Job* job);
    // Counts acknowledgements, not particular jobs.
    void WaitForJobs(int count);
    void WaitOneDone();
    void SignalDone();
    OSErr NextMessage(int32_t* message, void** data);
    int32_t ThreadLoop();

    // Threads that actually started; a pool without any must not be used.
    int32_t RunningThreadCount() const;
    int32_t GetThreadCount() const { return threadCount; }
    // How many pieces to cut a batch into: one per running thread and one for the calling thread,
    // but no more than the processors this process may run on (at least 1).
    int32_t ShareCount() const { return shareCount; }
    // Threads spinning on the job queue now: that many jobs posted now start without a signal.
    int32_t IdleSpinners() const { return jobs.Spinners(); }
    // Keeps as many threads as there are shares beside the caller's awake between batches until
    // Release: for a render that hands the pool many passes with its own work between them. Holds
    // nest; a thread left without work for 10 ms blocks even while held.
    void Hold();
    void Release();
    // What the jobs run since the last reset took on the pool's threads, in nanoseconds (up to
    // about a second): all of them together and the longest one. For the poster's own batch.
    void ResetRunTimes();
    LONG RunNanoseconds() const { return runNanoseconds; }
    LONG LongestRunNanoseconds() const { return longestRunNanoseconds; }

    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

private:
    friend class WorkerThread;

    void NoteRun(LONGLONG ticks);

    int32_t threadCount;
    WorkerThread* threads;
    JobQueue jobs;
    JobQueue done;
    int32_t shareCount;
    volatile LONG runNanoseconds;
    volatile LONG longestRunNanoseconds;
};

// Holds a pool (which may be null) for a scope.
using PoolHold = ScopedHold<WorkerPool>;

// What a render that hands the pool more than one batch, with work of its own between them, holds
// for its duration: `pool` when it has three shares or more, else null. Blocked threads then cost
// a wake-up at the render's start only, not at every batch. With two shares the one thread
// spinning through the render's own work cost more than its wake-ups.
WorkerPool* PoolToHoldForRender(WorkerPool* pool);

DWORD WINAPI WorkerThreadMain(void* parameter);

int ProcessorCount();
bool HasMultipleProcessors();
// The processors this process may run on: those of its affinity mask (the processor count where
// the mask cannot be read), or the test override.
int AvailableProcessorCount();

// Test seams: a processor count to report instead of the machine's (0 = the real one), and a
// number of coming thread starts to fail as if the system refused them (-1 = all of them).
void SetProcessorCountOverride(int count);
void SetThreadStartFailuresForTest(int count);
// Test seam: how long a held thread without work goes on looking (10 ms; 0 sets that back).
void SetHeldSpinLimitForTest(int milliseconds);
