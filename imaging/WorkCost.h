// Whether a piece of work is big enough to gain from the worker pool. Each kind of work keeps one
// static WorkCost: what a unit of it (a row, a pixel: the kind chooses) took on one thread, learnt
// from its own runs. What handing a batch to the pool costs is learnt from the batches themselves,
// apart for a pool whose threads are still spinning (cheap) and one whose threads have blocked
// (a kernel signal and a wake-up). A batch goes to the pool only when its expected time there,
// its share of the work plus that cost, is clearly below its time on one thread.
#pragma once
#include <windows.h>

#include <cstdint>

class WorkerPool;

class WorkCost {
public:
    constexpr WorkCost()
        : mNanosecondsPerUnit(0), mTimedHere(0), mPooledNanosecondsPerUnit(0), mPooledBeyond(0), mSeenPooled(0),
          mProbeIn(0), mProbeGap(0), mLastProbe(0)
    {
    }

    // Nanoseconds a unit took on one thread lately; 0 before the first timed run.
    float NanosecondsPerUnit() const;
    // Work of `units` that took `microseconds` on this thread alone. A second such time below the
    // first replaces it outright: a first run alone right after the pool's may find its data in
    // the other processors' caches and take more than half again as long.
    void Record(int64_t units, double microseconds);
    // Work of `units` whose shares on the pool took `microseconds` together. Shares may wait for
    // each other, so their sum is only a first guess at the time on one thread: it is taken while
    // the work has never been timed alone, and afterwards only where it is lower (and then counts
    // as a second time alone).
    void RecordShares(int64_t units, double microseconds);
    // Whether the work has been timed on one thread alone; how many times, up to 2.
    bool TimedHere() const { return mTimedHere != 0; }
    int TimesTimedHere() const { return int(mTimedHere); }

    // What a batch of `units` was seen to take on the pool lately, but for the hand-over: its
    // longest share per unit times `units`, plus what batches of this work lost beyond their
    // longest share and the hand-over's learnt cost. 0 before the first batch on the pool.
    float PooledMicroseconds(int64_t units) const;
    // A batch of `units` on the pool whose longest share took `longest` microseconds and which
    // lost `beyond` microseconds more than a hand-over costs.
    void RecordPooled(int64_t units, double longest, double beyond);
    // How many batches RecordPooled has seen, up to 2.
    int TimesSeenPooled() const { return int(mSeenPooled); }
    // Whether work kept off the pool (seen slow on it, or big but thought not to pay for the
    // hand-over) should try the pool again now: after 4 such batches, then 8, doubling to 64, so
    // that one bad batch or busy spell does not keep it off for good; and no sooner than a tenth
    // of a second after its last try, as a try wakes parked threads and work run thousands of
    // times a frame would otherwise try often.
    bool PoolProbeDue();
    // The pool was seen to pay again: the next slow batch is tried again soon.
    void ResetPoolProbes();

    WorkCost(const WorkCost&) = delete;
    WorkCost& operator=(const WorkCost&) = delete;

private:
    volatile LONG mNanosecondsPerUnit;        // the bits of a float
    volatile LONG mTimedHere;                 // Record has been called so many times, up to 2
    volatile LONG mPooledNanosecondsPerUnit;  // the bits of a float: longest share per unit
    volatile LONG mPooledBeyond;              // the bits of a float: microseconds
    volatile LONG mSeenPooled;                // RecordPooled has been called so many times, up to 2
    volatile LONG mProbeIn;                   // batches kept off the pool before the next try
    volatile LONG mProbeGap;                  // what mProbeIn starts from after a try
    volatile LONG mLastProbe;                 // GetTickCount of the last try; 0 before the first
};

// The record of a kind of work named by a key that lives as long as the program (a class's
// type_info, a literal) and a part number: for shared code whose cost per unit depends on the
// class that runs it. Records are never freed; past the table's size, kinds share one record.
WorkCost& WorkCostFor(const void* kind, int part = 0);

// What the decision weighs, for the bench that shows it and for tests.
struct PoolDecision {
    bool pooled;
    float oneThreadMicroseconds;  // expected; 0 when not known yet
    float overheadMicroseconds;   // of a batch in the pool's present state
    int32_t shares;
    float seenPooledMicroseconds;  // what such a batch took on the pool lately, with the present
                                   // hand-over; 0 when not seen
};

// The pool to hand `units` of `cost`'s work to: `pool`, or null when the work would end sooner on
// this thread. Work never timed yet goes to the pool, which times it. Besides the expected time
// (its share plus the hand-over), what the work was seen to take on the pool counts: work that
// slows down when shared (memory-bound passes, threads woken too late) stays here, trying the
// pool again now and then. Work seen on the pool is timed here before that counts, and timed
// here a second time when the pool would win by less than a first time alone may be too high;
// work seen on the pool only once, and kept here by what that batch took, goes to the pool once
// more before it is kept here (a first batch meets cold caches and threads).
WorkerPool* PoolWorthUsing(WorkerPool* pool, WorkCost& cost, int64_t units, PoolDecision* why = nullptr);

// What a batch took beyond its longest share: `warm` when the pool's threads were spinning as
// it was posted.
void RecordBatchOverhead(bool warm, double microseconds);
float BatchOverheadMicroseconds(bool warm);

// Ticks of the counter the costs are timed with (cheap to read), and microseconds from them.
LONGLONG CounterNow();
double CounterMicroseconds(LONGLONG ticks);

// Test seam: kMeasured weighs the costs (the default); kAlwaysPool hands every batch to the pool
// there is, as before the costs were weighed, so that tests see the pool on small images;
// kFixedOverhead weighs the work against the overheads given here instead of learnt ones.
enum PoolGateMode { kPoolGateMeasured, kPoolGateAlwaysPool, kPoolGateFixedOverhead };
void SetPoolGateForTest(PoolGateMode mode, float warmMicroseconds = 0, float coldMicroseconds = 0);
// Test seam: the least time between two tries of one kind of work (100 ms; 0: none).
void SetPoolProbeSpacingForTest(DWORD milliseconds);
