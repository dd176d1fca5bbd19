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

void RecordPool::Lock()
{
    // Held for a few instructions only: a short spin, then the processor is given up.
    for (int spins = 0; busy.exchange(1, std::memory_order_acquire) != 0; ++spins) {
        if (spins < 64)
            YieldProcessor();
        else
            SwitchToThread();
    }
}

void* RecordPool::Take()
{
    Lock();
    FreeRecord* record = kept;
    if (record != nullptr) {
        kept = record->next;
        --keptCount;
    }
    Unlock();
    if (record != nullptr)
        return record;
    return ::operator new(recordSize);
}

void RecordPool::Give(void* p)
{
    if (p == nullptr)
        return;
    if (closed.load() == 0) {
        Lock();
        if (keptCount < mostKept) {
            FreeRecord* record = static_cast<FreeRecord*>(p);
            record->next = kept;
            kept = record;
            ++keptCount;
            Unlock();
            return;
        }
        Unlock();
    }
    ::operator delete(p);
}

void RecordPool::GiveAll(void* const* records, int32_t n)
{
    int32_t i = 0;
    if (closed.load() == 0) {
        Lock();
        for (; i < n && keptCount < mostKept; ++i) {
            if (records[i] == nullptr)
                continue;
            FreeRecord* record = static_cast<FreeRecord*>(records[i]);
            record->next = kept;
            kept = record;
            ++keptCount;
        }
        Unlock();
    }
    for (; i < n; ++i)
        ::operator delete(records[i]);
}

void RecordPool::Release()
{
    Lock();
    FreeRecord* list = kept;
    kept = nullptr;
    keptCount = 0;
    Unlock();
    while (list != nullptr) {
        FreeRecord* next = list->next;
        ::operator delete(list);
        list = next;
    }
}

RecordPool& FirstPointerArrays()
{
    // Made on first use; an array freed after it is gone goes straight back to the heap.
    static RecordPool pool(size_t(kFirstPointerArrayRoom) * sizeof(void*), 1 << 14);
    return pool;
}
