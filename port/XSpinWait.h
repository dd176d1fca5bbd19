// A short busy wait before a thread blocks on a kernel object. Under some systems every wait on or
// signal of a kernel object costs tens of microseconds, often more than the work a waiter is
// waiting for; looking at shared state for a little while first spares both in the common case.
// Interlocked operations and the pause instruction only, so the libraries keep loading on every
// Windows the hosts run on.
#pragma once
#include <windows.h>

class XSpinWait {
public:
    // Tens of microseconds: enough to bridge the gap between two batches of one render, short
    // enough that an idle thread soon gives its processor back.
    static const int kSpinMicroseconds = 50;
    // Pauses between two looks at the clock.
    static const int kPausesPerLook = 16;

    // crowded: more threads may want a processor than there are processors, so every round gives
    // the processor away instead of pausing on it.
    explicit XSpinWait(bool crowded) : mCrowded(crowded), mRounds(0), mDeadline(0) {}

    // Waits a moment; false once the spin's time is spent and the caller should block instead.
    bool Pause()
    {
        if (mRounds == 0)
            mDeadline = Now() + SpanTicks();
        ++mRounds;
        if (mCrowded) {
            Sleep(0);
            return Now() < mDeadline;
        }
        YieldProcessor();
        if (mRounds % kPausesPerLook != 0)
            return true;
        return Now() < mDeadline;
    }

private:
    static LONGLONG Now()
    {
        LARGE_INTEGER t;
        QueryPerformanceCounter(&t);
        return t.QuadPart;
    }
    // The spin's length in counter ticks, worked out once; every thread that races here stores
    // the same value.
    static LONG SpanTicks()
    {
        static volatile LONG span = 0;
        LONG ticks = span;
        if (ticks == 0) {
            LARGE_INTEGER f;
            QueryPerformanceFrequency(&f);
            LONGLONG t = f.QuadPart > 0 ? f.QuadPart * kSpinMicroseconds / 1000000 : 0;
            ticks = t < 1 ? 1 : t > 0x3FFFFFFF ? 0x3FFFFFFF : LONG(t);
            InterlockedExchange(&span, ticks);
        }
        return ticks;
    }

    bool mCrowded;
    int mRounds;
    LONGLONG mDeadline;
};
