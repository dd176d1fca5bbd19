#include "vector3d/RecordPool.h"

#include <windows.h>

#include <new>

RecordPool::RecordPool(size_t size, int32_t most)
    : recordSize(size < sizeof(FreeRecord) ? sizeof(FreeRecord) : size), mostKept(most < 0 ? 0 : most)
{
}

RecordPool::~RecordPool()
{
    // A module unloading: records still alive elsewhere go back to the heap when freed.
    closed.store(1);
    Release();
}

bool RecordPool::Stripe::Keep(void* p, int32_t most)
{
    const int32_t n = count.load(std::memory_order_relaxed);
    if (n >= most)
        return false;
    FreeRecord* record = static_cast<FreeRecord*>(p);
    record->next = kept;
    kept = record;
    count.store(n + 1, std::memory_order_relaxed);
    return true;
}

RecordPool::FreeRecord* RecordPool::Stripe::Pop()
{
    FreeRecord* record = kept;
    if (record != nullptr) {
        kept = record->next;
        count.store(count.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }
    return record;
}

RecordPool::Stripe& RecordPool::OwnStripe()
{
    // Thread ids are multiples of four, and threads made one after another get ids close together.
    return stripes[(GetCurrentThreadId() >> 2) & (kStripes - 1)];
}

void* RecordPool::TakeFromOthers(Stripe& own)
{
    const int32_t at = int32_t(&own - stripes);
    // Room left on this thread's stripe for the rest of a batch.
    int32_t most = mostKept - own.count.load(std::memory_order_relaxed) + 1;
    if (most > kTakenAtOnce)
        most = kTakenAtOnce;
    if (most < 1)
        most = 1;
    for (int32_t i = 1; i < kStripes; ++i) {
        Stripe& other = stripes[(at + i) & (kStripes - 1)];
        if (other.count.load(std::memory_order_relaxed) == 0)
            continue;
        other.Lock();
        FreeRecord* const first = other.kept;
        FreeRecord* last = nullptr;
        int32_t n = 0;
        for (FreeRecord* r = first; r != nullptr && n < most; r = r->next) {
            last = r;
            ++n;
        }
        if (n == 0) {
            other.Unlock();
            continue;
        }
        other.kept = last->next;
        other.count.store(other.count.load(std::memory_order_relaxed) - n, std::memory_order_relaxed);
        other.Unlock();
        if (n > 1) {
            own.Lock();
            last->next = own.kept;
            own.kept = first->next;
            own.count.store(own.count.load(std::memory_order_relaxed) + n - 1, std::memory_order_relaxed);
            own.Unlock();
        }
        return first;
    }
    return nullptr;
}

void* RecordPool::Take()
{
    Stripe& own = OwnStripe();
    own.Lock();
    FreeRecord* record = own.Pop();
    own.Unlock();
    if (record != nullptr)
        return record;
    if (void* taken = TakeFromOthers(own))
        return taken;
    return ::operator new(recordSize);
}

void RecordPool::Give(void* p)
{
    if (p == nullptr)
        return;
    if (closed.load() == 0) {
        Stripe& own = OwnStripe();
        own.Lock();
        const bool kept = own.Keep(p, mostKept);
        own.Unlock();
        if (kept)
            return;
    }
    ::operator delete(p);
}

void RecordPool::GiveAll(void* const* records, int32_t n)
{
    int32_t i = 0;
    if (closed.load() == 0) {
        Stripe& own = OwnStripe();
        own.Lock();
        for (; i < n; ++i) {
            if (records[i] != nullptr && !own.Keep(records[i], mostKept))
                break;
        }
        own.Unlock();
    }
    for (; i < n; ++i)
        ::operator delete(records[i]);
}

void RecordPool::Release()
{
    for (Stripe& stripe : stripes) {
        stripe.Lock();
        FreeRecord* list = stripe.kept;
        stripe.kept = nullptr;
        stripe.count.store(0, std::memory_order_relaxed);
        stripe.Unlock();
        while (list != nullptr) {
            FreeRecord* next = list->next;
            ::operator delete(list);
            list = next;
        }
    }
}

int32_t RecordPool::Kept() const
{
    int32_t kept = 0;
    for (const Stripe& stripe : stripes)
        kept += stripe.count.load(std::memory_order_relaxed);
    return kept;
}

RecordPool& FirstPointerArrays()
{
    // Made on first use; an array freed after it is gone goes straight back to the heap.
    static RecordPool pool(size_t(kFirstPointerArrayRoom) * sizeof(void*), 1 << 14);
    return pool;
}
