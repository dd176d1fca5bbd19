// A lock held for a few instructions only. A waiter pauses the processor for a while and then
// gives it away, so that a holder which lost its processor gets it back sooner; where more threads
// may want a processor than there are processors (crowded), it gives it away at every look.
// Interlocked operations and the pause instruction only, like XSpinWait.
#pragma once
#include <windows.h>
#include <atomic>

class XSpinLock {
public:
    // Looks that pause before a waiter starts giving its processor away.
    static const int kPausesFirst = 64;

    void Lock(bool crowded = false)
    {
        for (int tries = 0; mBusy.exchange(1, std::memory_order_acquire) != 0; ++tries)
            Pause(tries, crowded ? 0 : kPausesFirst);
    }
    void Unlock() { mBusy.store(0, std::memory_order_release); }
    // Also a full barrier: what was written under the lock is seen before anything read after it.
    void UnlockFenced() { mBusy.exchange(0, std::memory_order_seq_cst); }

    // A wait's `tries`-th look: the processor's pause at first, then the processor given away.
    static void Pause(int tries, int pausesFirst)
    {
        if (tries < pausesFirst)
            YieldProcessor();
        else
            SwitchToThread();
    }

private:
    std::atomic<uint8_t> mBusy{0};
};
