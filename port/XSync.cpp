/*
 * Wraps Win32 mutexes and events so that a failed creation leaves a null handle, on which waits
 * fail while releases and signals do nothing. The block lock keeps its wait's result and releases
 * only after success. Two atomic counters let a test refuse chosen creations before the system is
 * asked.
 */
#include "port/XSync.h"

#include <atomic>

namespace {
std::atomic<int> gSkipCreations{0};
std::atomic<int> gFailCreations{0};

bool TakeOne(std::atomic<int>& counter)
{
    int n = counter.load();
    while (n > 0) {
        if (counter.compare_exchange_weak(n, n - 1))
            return true;
    }
    return false;
}

// Consumes one forced failure when the test seam asked for it.
bool CreationForcedToFail()
{
    // Skips are spent only while failures are pending: with count 1 and skip 2, two creations
    // succeed, the third fails and later ones succeed.
    if (gFailCreations.load() <= 0 || TakeOne(gSkipCreations))
        return false;
    return TakeOne(gFailCreations);
}
}  // namespace

void SetSyncCreationFailuresForTest(int count, int skip)
{
    gSkipCreations.store(skip > 0 ? skip : 0);
    gFailCreations.store(count > 0 ? count : 0);
}

XSyncObj::XSyncObj() : mHandle(nullptr) {}

XSyncObj::~XSyncObj()
{
    if (mHandle != nullptr)
        CloseHandle(mHandle);
    mHandle = nullptr;
}

bool XSyncObj::Wait(int /*timeout*/)
{
    if (mHandle == nullptr)
        return false;
    DWORD r = WaitForSingleObject(mHandle, INFINITE);
    // An abandoned mutex counts as acquired, because Windows has then made this thread its owner.
    return r != WAIT_FAILED && r != WAIT_TIMEOUT;
}

void XSyncObj::Release() {}

XSyncMutex::XSyncMutex()
{
    if (!CreationForcedToFail())
        mHandle = CreateMutexA(nullptr, FALSE, nullptr);
}

XSyncMutex::~XSyncMutex() = default;

void XSyncMutex::Release()
{
    if (mHandle != nullptr)
        ReleaseMutex(mHandle);
}

XSyncEvent::XSyncEvent(bool autoReset)
{
    if (!CreationForcedToFail())
        mHandle = CreateEventA(nullptr, autoReset ? FALSE : TRUE, FALSE, nullptr);
}

XSyncEvent::~XSyncEvent() = default;

void XSyncEvent::Signal()
{
    if (mHandle != nullptr)
        SetEvent(mHandle);
}

XSyncLock::XSyncLock(XSyncObj* obj, int timeout) : object(obj), acquired(false)
{
    if (object != nullptr)
        acquired = object->Wait(timeout);
}

XSyncLock::~XSyncLock()
{
    if (acquired)
        object->Release();
}
