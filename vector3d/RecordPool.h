// Freed records of one size kept for the next frame. The engine allocates every stroke piece,
// map node, cell vertex and crossing segment on its own and frees them all a frame later; under a
// shared heap each of those calls takes the heap's lock and walks its free lists, and the calls
// alone took a large share of a frame. Records are kept up to a bound and handed out under short
// locks of their own, as renders run on several threads. One lock for every thread made a stage
// shared by four threads slower than on one: each thread keeps its records on a stripe of its own,
// picked by its thread id, and takes a batch from another stripe when its own is empty (the
// thread that frees a frame's records is seldom the one that makes the next frame's).
#pragma once
#include "port/XSpinLock.h"
#include <atomic>
#include <cstddef>
#include <cstdint>

class RecordPool {
public:
    // Records of `size` bytes; each stripe keeps at most `mostKept`.
    RecordPool(size_t size, int32_t mostKept);
    // Frees what is kept; a record freed afterwards goes straight back to the heap.
    ~RecordPool();

    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // A kept record, or a new one from the heap (std::bad_alloc when there is none).
    void* Take();
    // Keeps the record on this thread's stripe, or frees it when that holds enough already. Null is
    // allowed.
    void Give(void* record);
    // Give for each of n records in turn, under one lock: a frame's map drops its records by the
    // ten thousand.
    void GiveAll(void* const* records, int32_t n);
    // Frees every kept record.
    void Release();

    // Records kept on every stripe.
    int32_t Kept() const;
    size_t RecordSize() const { return recordSize; }

private:
    struct FreeRecord {
        FreeRecord* next;
    };
    struct alignas(64) Stripe {
        XSpinLock lock;
        // Read unlocked only to skip an empty stripe when looking for one to take from.
        std::atomic<int32_t> count{0};
        FreeRecord* kept = nullptr;
        void Lock() { lock.Lock(); }
        void Unlock() { lock.Unlock(); }
        // Pushes the record when the stripe holds fewer than `most`; under the lock.
        bool Keep(void* record, int32_t most);
        // The last record kept, or null; under the lock.
        FreeRecord* Pop();
    };
    static const int32_t kStripes = 16;
    // Records moved at once from another stripe to this thread's.
    static const int32_t kTakenAtOnce = 32;
    Stripe& OwnStripe();
    // A batch from another stripe: the first record, the rest moved to `own`. Null when every other
    // stripe is empty.
    void* TakeFromOthers(Stripe& own);

    const size_t recordSize;
    const int32_t mostKept;
    std::atomic<uint8_t> closed{0};
    Stripe stripes[kStripes];
};

// The room of a pointer list's first array, and the pool those arrays share (pointer lists of
// every item type: the arrays differ in nothing but their items' type).
const int32_t kFirstPointerArrayRoom = 64;
RecordPool& FirstPointerArrays();

// Class operators for a record type T kept in one pool; a type derived from T with a larger size
// takes the heap as usual. DeleteAll deletes n records made as T itself (nulls allowed), given back
// in one go; a pointer list of T clears itself through it.
#define ZFX_POOLED_RECORD(T)                        \
    static void* operator new(size_t size);         \
    static void operator delete(void* p, size_t size); \
    static void DeleteAll(T* const* items, int32_t n);

// The definitions, in one source file: the pool keeps at most `mostKept` records of T.
#define ZFX_POOLED_RECORD_DEFINITIONS(T, mostKept)                   \
    namespace {                                                      \
    RecordPool& PoolOf##T()                                          \
    {                                                                \
        static RecordPool pool(sizeof(T), mostKept);                 \
        return pool;                                                 \
    }                                                                \
    }                                                                \
    void* T::operator new(size_t size)                               \
    {                                                                \
        return size == sizeof(T) ? PoolOf##T().Take() : ::operator new(size); \
    }                                                                \
    void T::operator delete(void* p, size_t size)                    \
    {                                                                \
        if (size == sizeof(T))                                       \
            PoolOf##T().Give(p);                                     \
        else                                                         \
            ::operator delete(p);                                    \
    }                                                                \
    void T::DeleteAll(T* const* items, int32_t n)                    \
    {                                                                \
        for (int32_t i = 0; i < n; ++i)                              \
            if (items[i] != nullptr)                                 \
                items[i]->~T();                                      \
        PoolOf##T().GiveAll(reinterpret_cast<void* const*>(items), n); \
    }
