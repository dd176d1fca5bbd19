// Mutex, event and block-scoped lock over Win32 kernel objects.
#pragma once
#include <windows.h>

// Owns one kernel object handle (null when creation failed; every wait on it then fails).
class XSyncObj {
public:
    XSyncObj();
    virtual ~XSyncObj();

    // Waits without limit: the timeout is accepted for callers' sake but not honoured.
    virtual bool Wait(int timeout);
    virtual void Release();

    bool IsValid() const { return mHandle != nullptr; }
    HANDLE GetHandle() const { return mHandle; }

    XSyncObj(const XSyncObj&) = delete;
    XSyncObj& operator=(const XSyncObj&) = delete;

protected:
    HANDLE mHandle;
};

// Recursive, unnamed, not initially owned.
class XSyncMutex : public XSyncObj {
public:
    XSyncMutex();
    ~XSyncMutex() override;
    void Release() override;
};

// Releasing an event does nothing: a lock on it just waits for the signal.
class XSyncEvent : public XSyncObj {
public:
    explicit XSyncEvent(bool autoReset);
    ~XSyncEvent() override;
    void Signal();
};

// Held for the span of a block; releases only what its wait acquired.
struct XSyncLock {
    XSyncLock(XSyncObj* object, int timeout);
    ~XSyncLock();

    XSyncLock(const XSyncLock&) = delete;
    XSyncLock& operator=(const XSyncLock&) = delete;

    XSyncObj* object;
    bool acquired;
};

// Test seam: after `skip` more mutex or event creations succeed, the next `count` fail as if the
// system refused them.
void SetSyncCreationFailuresForTest(int count, int skip = 0);
