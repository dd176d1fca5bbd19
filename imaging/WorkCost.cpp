#include "imaging/WorkCost.h"

#include "imaging/WorkerPool.h"

#include <cpuid.h>
#include <x86intrin.h>

#include <cstring>

namespace {

// A batch goes to the pool only when it is expected to take at most this share of its time on
// one thread: a margin for what the estimates miss (caches, a busy machine).
const float kPooledAtMost = 0.8f;
// Work kept off the pool by the hand-over's learnt cost still tries the pool now and then from
// this much time on one thread on.
const float kProbeFromMicroseconds = 1000.0f;
// Work timed here once, and seen on the pool at more than this share of that time, is timed here
// again before it goes to the pool. Its first time alone follows its first batch on the pool,
// whose threads may hold its data in their caches: that time was seen 1.6 times the work's own
// (kPooledAtMost / 1.6 is 0.5), and the pool was then thought to win where it lost.
const float kConfirmedFrom = 0.45f;

LONG FloatBits(float value)
{
    LONG bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(LONG bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A learnt figure that follows a lower sample at once by half and a higher one by a quarter: a
// run disturbed by another program is an outlier upward, never downward.
void Learn(volatile LONG& slot, float sample)
{
    if (!(sample >= 0.0f))
        return;
    const float old = BitsFloat(slot);
    float next = sample;
    if (old > 0.0f)
        next = sample < old ? old + (sample - old) * 0.5f : old + (sample - old) * 0.25f;
    InterlockedExchange(&slot, FloatBits(next));
}

// A figure of what the pool was seen to do: a lower sample shows what it can do and is taken at
// once; a higher one may be a busy moment and is followed by a quarter.
void LearnPooled(volatile LONG& slot, float sample)
{
    const float old = BitsFloat(slot);
    if (old > 0.0f && sample > old)
        Learn(slot, sample);
    else
        InterlockedExchange(&slot, FloatBits(sample));
}

volatile LONG gProbeSpacing = 100;  // milliseconds
volatile LONG gWarmOverhead = 0;  // microseconds, float bits
volatile LONG gColdOverhead = 0;
volatile LONG gGateMode = kPoolGateMeasured;
volatile LONG gFixedWarm = 0;
volatile LONG gFixedCold = 0;

// The counter the costs are timed with. The processor's time-stamp counter where it runs at one
// rate whatever the clock speed: it reads in a few nanoseconds, where the system's performance
// counter can take hundreds under some Win32 layers, and a batch reads it several times. Its rate
// is measured once against the performance counter, over 200 microseconds.
struct CostClock {
    bool stamps = false;
    double ticksPerMicrosecond = 1.0;

    CostClock()
    {
        LARGE_INTEGER f;
        if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0)
            f.QuadPart = 1000000;
        ticksPerMicrosecond = double(f.QuadPart) / 1.0e6;
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (__get_cpuid(0x80000000u, &a, &b, &c, &d) == 0 || a < 0x80000007u)
            return;
        __get_cpuid(0x80000007u, &a, &b, &c, &d);
        if ((d & (1u << 8)) == 0)
            return;
        LARGE_INTEGER q0, q1;
        QueryPerformanceCounter(&q0);
        const unsigned long long t0 = __rdtsc();
        const LONGLONG span = f.QuadPart / 5000 > 0 ? f.QuadPart / 5000 : 1;
        do
            QueryPerformanceCounter(&q1);
        while (q1.QuadPart - q0.QuadPart < span);
        const unsigned long long t1 = __rdtsc();
        const double microseconds = double(q1.QuadPart - q0.QuadPart) * 1.0e6 / double(f.QuadPart);
        const double rate = double(t1 - t0) / microseconds;
        if (rate >= 1.0 && rate < 1.0e5) {
            stamps = true;
            ticksPerMicrosecond = rate;
        }
    }
};

const CostClock& Clock()
{
    static const CostClock clock;
    return clock;
}

}  // namespace

float WorkCost::NanosecondsPerUnit() const
{
    return BitsFloat(mNanosecondsPerUnit);
}

void WorkCost::Record(int64_t units, double microseconds)
{
    if (units <= 0)
        return;
    const float sample = float(microseconds * 1000.0 / double(units));
    if (!(sample >= 0.0f))
        return;
    // The first time alone replaces the shares' guess outright, and so does a lower second.
    const LONG times = mTimedHere;
    if (times < 2)
        InterlockedExchange(&mTimedHere, times + 1);
    if (times == 0 || (times == 1 && sample < BitsFloat(mNanosecondsPerUnit)))
        InterlockedExchange(&mNanosecondsPerUnit, FloatBits(sample));
    else
        Learn(mNanosecondsPerUnit, sample);
}

void WorkCost::RecordShares(int64_t units, double microseconds)
{
    if (units <= 0 || !(microseconds >= 0.0))
        return;
    const float sample = float(microseconds * 1000.0 / double(units));
    if (mTimedHere == 0) {
        Learn(mNanosecondsPerUnit, sample);
    } else if (sample < BitsFloat(mNanosecondsPerUnit)) {
        // The time alone was too high: this sum does what a second time alone would.
        InterlockedExchange(&mNanosecondsPerUnit, FloatBits(sample));
        if (mTimedHere < 2)
            InterlockedExchange(&mTimedHere, 2);
    }
}

float WorkCost::PooledMicroseconds(int64_t units) const
{
    const float perUnit = BitsFloat(mPooledNanosecondsPerUnit);
    if (!(perUnit > 0.0f) || units <= 0)
        return 0.0f;
    return perUnit * float(units) / 1000.0f + BitsFloat(mPooledBeyond);
}

void WorkCost::RecordPooled(int64_t units, double longest, double beyond)
{
    if (units <= 0 || !(longest > 0.0) || !(beyond >= 0.0))
        return;
    LearnPooled(mPooledNanosecondsPerUnit, float(longest * 1000.0 / double(units)));
    LearnPooled(mPooledBeyond, float(beyond));
    if (mSeenPooled < 2)
        InterlockedIncrement(&mSeenPooled);
}

bool WorkCost::PoolProbeDue()
{
    if (mProbeGap == 0) {
        InterlockedExchange(&mProbeGap, 4);
        InterlockedExchange(&mProbeIn, 4);
        return false;
    }
    if (InterlockedDecrement(&mProbeIn) > 0)
        return false;
    // Due by count, but too soon after the last try: due again at the next look.
    // The tick of a try is kept odd, so that 0 means none yet; the odd tick is what is compared.
    const DWORD now = GetTickCount() | 1u;
    const DWORD last = DWORD(mLastProbe);
    if (last != 0 && now - last < DWORD(gProbeSpacing)) {
        InterlockedExchange(&mProbeIn, 1);
        return false;
    }
    InterlockedExchange(&mLastProbe, LONG(now));
    const LONG gap = mProbeGap < 64 ? mProbeGap * 2 : 64;
    InterlockedExchange(&mProbeGap, gap);
    InterlockedExchange(&mProbeIn, gap);
    return true;
}

void WorkCost::ResetPoolProbes()
{
    if (mProbeGap != 0 || mProbeIn != 0) {
        InterlockedExchange(&mProbeGap, 0);
        InterlockedExchange(&mProbeIn, 0);
    }
}

LONGLONG CounterNow()
{
    if (Clock().stamps)
        return LONGLONG(__rdtsc() & 0x7FFFFFFFFFFFFFFFull);
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double CounterMicroseconds(LONGLONG ticks)
{
    return double(ticks) / Clock().ticksPerMicrosecond;
}

void RecordBatchOverhead(bool warm, double microseconds)
{
    Learn(warm ? gWarmOverhead : gColdOverhead, float(microseconds));
}

float BatchOverheadMicroseconds(bool warm)
{
    if (gGateMode == kPoolGateFixedOverhead)
        return BitsFloat(warm ? gFixedWarm : gFixedCold);
    return BitsFloat(warm ? gWarmOverhead : gColdOverhead);
}

void SetPoolProbeSpacingForTest(DWORD milliseconds)
{
    InterlockedExchange(&gProbeSpacing, LONG(milliseconds));
}

void SetPoolGateForTest(PoolGateMode mode, float warmMicroseconds, float coldMicroseconds)
{
    InterlockedExchange(&gFixedWarm, FloatBits(warmMicroseconds));
    InterlockedExchange(&gFixedCold, FloatBits(coldMicroseconds));
    InterlockedExchange(&gGateMode, LONG(mode));
}

WorkCost& WorkCostFor(const void* kind, int part)
{
    struct Slot {
        const void* kind;
        int part;
        WorkCost cost;
    };
    const int kSlots = 64;
    static Slot slots[kSlots];
    static volatile LONG used = 0;
    static volatile LONG lock = 0;
    static WorkCost shared;
    // Claimed slots never change, so a look without the lock sees only finished ones.
    const LONG seen = used;
    for (LONG i = 0; i < seen; ++i)
        if (slots[i].kind == kind && slots[i].part == part)
            return slots[i].cost;
    while (InterlockedExchange(&lock, 1) != 0)
        Sleep(0);
    WorkCost* found = &shared;
    LONG i = 0;
    for (; i < used; ++i)
        if (slots[i].kind == kind && slots[i].part == part)
            break;
    if (i < used) {
        found = &slots[i].cost;
    } else if (used < kSlots) {
        slots[used].kind = kind;
        slots[used].part = part;
        found = &slots[used].cost;
        InterlockedIncrement(&used);
    }
    InterlockedExchange(&lock, 0);
    return *found;
}

WorkerPool* PoolWorthUsing(WorkerPool* pool, WorkCost& cost, int64_t units, PoolDecision* why)
{
    PoolDecision d = {pool != nullptr, 0.0f, 0.0f, pool != nullptr ? pool->ShareCount() : 1, 0.0f};
    if (pool != nullptr && gGateMode != kPoolGateAlwaysPool) {
        // One share is the calling thread alone: the pool would add only its cost.
        if (d.shares <= 1 || units <= 0) {
            d.pooled = false;
        } else {
            const bool warm = pool->IdleSpinners() >= d.shares - 1;
            d.overheadMicroseconds = BatchOverheadMicroseconds(warm);
            d.oneThreadMicroseconds = cost.NanosecondsPerUnit() * float(units) / 1000.0f;
            // Never timed: the pool runs it and learns.
            if (d.oneThreadMicroseconds > 0.0f) {
                const float most = kPooledAtMost * d.oneThreadMicroseconds;
                // What the work itself lost on the pool, with the hand-over of the pool's present
                // state.
                d.seenPooledMicroseconds = cost.PooledMicroseconds(units);
                if (d.seenPooledMicroseconds > 0.0f)
                    d.seenPooledMicroseconds += d.overheadMicroseconds;
                // Seen on the pool but never timed alone: its one-thread figure is only the sum of
                // its shares, which wait for each other in some work. This batch times it here.
                const bool expected = d.oneThreadMicroseconds / float(d.shares) + d.overheadMicroseconds <= most;
                const bool seen = d.seenPooledMicroseconds <= most;
                // Timed here once but seen on the pool at not much less: the first time alone may
                // have been slowed by what the pool left behind. This batch times it again.
                const bool unconfirmed = cost.TimesTimedHere() < 2 && d.seenPooledMicroseconds > 0.0f &&
                                         d.seenPooledMicroseconds > kConfirmedFrom * d.oneThreadMicroseconds;
                if (!cost.TimedHere() && d.seenPooledMicroseconds > 0.0f) {
                    d.pooled = false;
                } else if (expected && seen && unconfirmed) {
                    d.pooled = false;
                } else if (expected && seen) {
                    d.pooled = true;
                    cost.ResetPoolProbes();
                } else if (expected && cost.TimesSeenPooled() < 2) {
                    // Kept off by its one batch on the pool, which may have found the caches and
                    // threads cold: one more look at the pool, as the time here had.
                    d.pooled = true;
                } else {
                    // Either figure may be stale: the hand-over's is learnt only from batches on
                    // the pool, so a busy spell that raised it would otherwise keep big work off
                    // the pool for good. Tries are for work seen slow on the pool, and for work
                    // big enough that the pool could pay whatever a busy spell taught. A try on a
                    // pool whose threads have blocked wakes them, which can cost more than small
                    // work itself: small work tries only while the threads spin.
                    const bool big = d.oneThreadMicroseconds >= kProbeFromMicroseconds;
                    d.pooled = (big || (expected && warm)) && cost.PoolProbeDue();
                }
            }
        }
    }
    if (why != nullptr)
        *why = d;
    return d.pooled ? pool : nullptr;
}
