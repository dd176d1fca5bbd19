/*
 * Runs threads against the mutex, event and scoped lock classes to check who blocks, who gets
 * through and what is released. XSyncLock waits in its constructor, records the result in
 * acquired, and on leaving its scope releases a mutex but leaves an event as it is. Tests use
 * events to put threads in a known order, and bounded waits so that a broken lock fails a check
 * instead of hanging the run.
 */
#include "port/XSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

const DWORD kBlockedMs = 150;     // long enough to see a thread stay blocked
const DWORD kFinishMs = 10000;    // bound on anything that should finish

// A thread running a function; always joined (bounded) and closed.
class TestThread {
public:
    // The thread gets a pointer to this object and may run at once, so mBody is set in the
    // initialiser list before the thread is created.
    explicit TestThread(std::function<void()> body) : mBody(std::move(body))
    {
        mHandle = CreateThread(nullptr, 0, &TestThread::Main, this, 0, nullptr);
    }
    // Locals are destroyed in reverse order, so a TestThread declared after the mutex and flags it
    // uses is waited for before they go.
    ~TestThread()
    {
        if (mHandle != nullptr) {
            WaitForSingleObject(mHandle, kFinishMs);
            CloseHandle(mHandle);
        }
    }
    bool FinishesWithin(DWORD ms) { return WaitForSingleObject(mHandle, ms) == WAIT_OBJECT_0; }
    bool Started() const { return mHandle != nullptr; }

private:
    static DWORD WINAPI Main(void* p)
    {
        static_cast<TestThread*>(p)->mBody();
        return 0;
    }
    std::function<void()> mBody;
    HANDLE mHandle;
};

// Counts the releases XSyncLock makes through the virtual call, then passes them on so the mutex
// really is freed.
class CountingMutex : public XSyncMutex {
public:
    void Release() override
    {
        ++releases;
        XSyncMutex::Release();
    }
    int releases = 0;
};

}  // namespace

TEST(XSync, LockOnHeldMutexBlocksUntilHolderLockEnds)
{
    XSyncMutex mutex;
    XSyncEvent held(false);
    XSyncEvent letGo(false);
    std::atomic<bool> secondInside{false};

    TestThread holder([&] {
        XSyncLock lock(&mutex, 0);
        // Signalled with the lock already held, so the second thread cannot start early and take
        // the mutex first.
        held.Signal();
        WaitForSingleObject(letGo.GetHandle(), kFinishMs);
    });
    ASSERT_TRUE(holder.Started());
    ASSERT_EQ(WaitForSingleObject(held.GetHandle(), kFinishMs), WAIT_OBJECT_0);

    TestThread second([&] {
        XSyncLock lock(&mutex, 1);
        secondInside = lock.acquired;
    });
    EXPECT_FALSE(second.FinishesWithin(kBlockedMs));
    EXPECT_FALSE(secondInside.load());

    letGo.Signal();
    EXPECT_TRUE(second.FinishesWithin(kFinishMs));
    EXPECT_TRUE(secondInside.load());
}

TEST(XSync, MutexIsRecursiveAndEveryWaitIsReleased)
{
    XSyncMutex mutex;
    {
        XSyncLock outer(&mutex, 0);
        XSyncLock inner(&mutex, 0);
        EXPECT_TRUE(outer.acquired);
        EXPECT_TRUE(inner.acquired);
    }
    // Both waits were matched by releases: another thread gets the mutex at once.
    std::atomic<bool> got{false};
    // Needs another thread: the one that held the mutex could enter again even if a release were
    // missing.
    TestThread other([&] {
        XSyncLock lock(&mutex, 0);
        got = lock.acquired;
    });
    EXPECT_TRUE(other.FinishesWithin(kFinishMs));
    EXPECT_TRUE(got.load());
}

TEST(XSync, AutoResetEventLetsOneOfTwoWaitersThroughPerSignal)
{
    XSyncEvent event(true);
    std::atomic<int> through{0};
    auto waiter = [&] {
        XSyncLock lock(&event, 0);
        ++through;
    };
    TestThread a(waiter);
    TestThread b(waiter);
    Sleep(50);  // let both reach the wait

    event.Signal();
    // Polls for up to 100 * 10 ms for the first waiter. The further sleep then gives a second one
    // time to slip through wrongly.
    for (int i = 0; i < 100 && through.load() == 0; ++i)
        Sleep(10);
    Sleep(kBlockedMs);
    EXPECT_EQ(through.load(), 1);

    event.Signal();
    EXPECT_TRUE(a.FinishesWithin(kFinishMs));
    EXPECT_TRUE(b.FinishesWithin(kFinishMs));
    EXPECT_EQ(through.load(), 2);
}

TEST(XSync, SignalsBeforeAWaitCountAsOne)
{
    XSyncEvent autoEvent(true);
    autoEvent.Signal();
    autoEvent.Signal();
    // A zero timeout only polls. This wait uses up the single signalled state left by two Signal
    // calls, so the next one times out.
    EXPECT_EQ(WaitForSingleObject(autoEvent.GetHandle(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(autoEvent.GetHandle(), 0), DWORD(WAIT_TIMEOUT));

    XSyncEvent manualEvent(false);
    manualEvent.Signal();
    { XSyncLock lock(&manualEvent, 0); EXPECT_TRUE(lock.acquired); }
    { XSyncLock lock(&manualEvent, 0); EXPECT_TRUE(lock.acquired); }  // stays signalled
}

TEST(XSync, LockOnEventReleasesNothing)
{
    XSyncEvent event(false);
    event.Signal();
    {
        XSyncLock lock(&event, 0);
        EXPECT_TRUE(lock.acquired);
    }
    EXPECT_EQ(WaitForSingleObject(event.GetHandle(), 0), WAIT_OBJECT_0);
}

TEST(XSync, ObjectsWhoseCreationFailedNeverLockOrRelease)
{
    // Two failures for two objects: the mutex takes the first and the event the second.
    SetSyncCreationFailuresForTest(2);
    CountingMutex mutex;
    XSyncEvent event(true);
    SetSyncCreationFailuresForTest(0);

    EXPECT_FALSE(mutex.IsValid());
    EXPECT_FALSE(event.IsValid());
    EXPECT_FALSE(mutex.Wait(0));
    EXPECT_FALSE(event.Wait(0));
    event.Signal();  // harmless on a missing event
    {
        // A lock that was not acquired must skip the release when its scope ends, which the count
        // of 0 confirms.
        XSyncLock lock(&mutex, 0);
        EXPECT_FALSE(lock.acquired);
    }
    EXPECT_EQ(mutex.releases, 0);

    // The seam is spent: the next objects are real again.
    CountingMutex real;
    EXPECT_TRUE(real.IsValid());
    { XSyncLock lock(&real, 0); }
    EXPECT_EQ(real.releases, 1);
}
