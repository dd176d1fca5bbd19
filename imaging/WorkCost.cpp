#include "imaging/WorkCost.h"

#include "imaging/WorkerPool.h"

#include <cstring>

namespace {

// A batch goes to the pool only when it is expected to take at most this share of its time on
// one thread: a margin for what the estimates miss (caches, a busy machine).
const float kPooledAtMost = 0.8f;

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

volatile LONG gWarmOverhead = 0;  // microseconds, float bits
volatile LONG gColdOverhead = 0;
volatile LONG gGateMode = kPoolGateMeasured;
volatile LONG gFixedWarm = 0;
volatile LONG gFixedCold = 0;

double TicksPerMicrosecond()
{
    static volatile LONG perMillisecond = 0;  // counter ticks per millisecond, capped
    LONG ticks = perMillisecond;
    if (ticks == 0) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        LONGLONG t = f.QuadPart / 1000;
        ticks = t < 1 ? 1 : t > 0x7FFFFFFF ? 0x7FFFFFFF : LONG(t);
        InterlockedExchange(&perMillisecond, ticks);
    }
    return double(ticks) / 1000.0;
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
    Learn(mNanosecondsPerUnit, float(microseconds * 1000.0 / double(units)));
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
}

bool WorkCost::PoolProbeDue()
{
    if (InterlockedDecrement(&mProbeIn) > 0)
        return false;
    LONG gap = mProbeGap;
    gap = gap < 4 ? 4 : gap >= 64 ? 64 : gap * 2;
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
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double CounterMicroseconds(LONGLONG ticks)
{
    return double(ticks) / TicksPerMicrosecond();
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
                d.pooled = d.oneThreadMicroseconds / float(d.shares) + d.overheadMicroseconds <=
                           kPooledAtMost * d.oneThreadMicroseconds;
                d.seenPooledMicroseconds = cost.PooledMicroseconds(units);
                if (d.pooled) {
                    if (d.seenPooledMicroseconds > kPooledAtMost * d.oneThreadMicroseconds)
                        d.pooled = cost.PoolProbeDue();
                    else
                        cost.ResetPoolProbes();
                }
            }
        }
    }
    if (why != nullptr)
        *why = d;
    return d.pooled ? pool : nullptr;
}
