// A checking allocator for tests that must show nothing is written into memory after it is freed.
// While a FreedBlockCheck lives, every block the program frees is filled with 0xDD and held back
// instead of being returned; Untouched() then tells whether every held block still holds only
// 0xDD (a write through a stale pointer changes it, and a virtual call through one faults on the
// filled vtable pointer). The blocks go back to the heap when the check ends.
//
// It replaces the program's global allocation functions: include it in exactly one source file of
// a test program (and do not include tests/support/ReplacedAllocation.h beside it). Other files of
// the same program define FREED_BLOCK_CHECK_ALLOCATOR_ELSEWHERE before including it, for the
// check alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <atomic>

namespace freed_block_check {

constexpr uint8_t kFill = 0xDD;
constexpr int kMaxHeld = 65536;

struct Held {
    void* block;
    size_t size;
};

// Plain arrays and a spin lock that needs no destruction: frees come until the program's very end,
// and the allocator may not allocate while it frees.
inline std::atomic_flag gBusy = ATOMIC_FLAG_INIT;

class Lock {
public:
    Lock()
    {
        while (gBusy.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~Lock() { gBusy.clear(std::memory_order_release); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};

inline bool gHolding = false;
inline Held gHeld[kMaxHeld];
inline int gHeldCount = 0;
inline int gReleasedUnchecked = 0;

}  // namespace freed_block_check

#ifndef FREED_BLOCK_CHECK_ALLOCATOR_ELSEWHERE
void* TestAllocate(size_t size)
{
    return std::malloc(size != 0 ? size : 1);
}

void TestFree(void* p)
{
    using namespace freed_block_check;
    if (p == nullptr)
        return;
    {
        Lock lock;
        if (gHolding && gHeldCount < kMaxHeld) {
            const size_t size = _msize(p);
            std::memset(p, kFill, size);
            gHeld[gHeldCount++] = Held{p, size};
            return;
        }
        if (gHolding)
            ++gReleasedUnchecked;
    }
    std::free(p);
}

#include "tests/support/ReplacedAllocation.h"
#endif

class FreedBlockCheck {
public:
    FreedBlockCheck()
    {
        freed_block_check::Lock lock;
        freed_block_check::gHolding = true;
        freed_block_check::gHeldCount = 0;
        freed_block_check::gReleasedUnchecked = 0;
    }
    ~FreedBlockCheck()
    {
        using namespace freed_block_check;
        Lock lock;
        gHolding = false;
        for (int i = 0; i < gHeldCount; ++i)
            std::free(gHeld[i].block);
        gHeldCount = 0;
    }
    FreedBlockCheck(const FreedBlockCheck&) = delete;
    FreedBlockCheck& operator=(const FreedBlockCheck&) = delete;

    // True when no held block was written to since it was freed.
    bool Untouched() const
    {
        using namespace freed_block_check;
        Lock lock;
        for (int i = 0; i < gHeldCount; ++i) {
            const auto* bytes = static_cast<const uint8_t*>(gHeld[i].block);
            for (size_t k = 0; k < gHeld[i].size; ++k) {
                if (bytes[k] != kFill)
                    return false;
            }
        }
        return true;
    }
    int CountHeld() const
    {
        freed_block_check::Lock lock;
        return freed_block_check::gHeldCount;
    }
    // Blocks freed beyond what the check can hold, and so not watched.
    int CountUnwatched() const
    {
        freed_block_check::Lock lock;
        return freed_block_check::gReleasedUnchecked;
    }
};
