// Large tables and scratch blocks kept from one frame for the next. A block this big goes back to
// the system when freed, and the next frame's block of the same size comes as fresh pages: where
// the first touch of a page is dear (under a virtual machine it costs tens of microseconds) a
// ripple frame spent most of its time touching its tables' pages, not filling them, and a blur
// its scratch's. Blocks are handed out under a lock: pool jobs take and give back at once.
//
// A block's contents are whatever its last user left: every user fills what it reads.
#pragma once
#include <cstddef>
#include <cstdint>

// At least `bytes` bytes (16-aligned), from the kept blocks when one is big enough and not much
// bigger, else newly allocated; a counted allocation (port/TryAllocate.h). Null when out of memory.
void* TakeRecycledBlock(size_t bytes);
// Keeps the block for a later take, or frees it when the kept blocks hold enough already. Null is
// allowed.
void GiveBackRecycledBlock(void* block);
// Frees every kept block (tests, and a host closing down).
void FreeRecycledBlocks();
// Bytes held in kept blocks now.
size_t RecycledBlockBytes();

// count elements of T (a plain type), null when count is negative, too large or not available.
template <class T>
T* TakeRecycledArray(int64_t count)
{
    if (count < 0 || uint64_t(count) > (SIZE_MAX / 2) / sizeof(T))
        return nullptr;
    return static_cast<T*>(TakeRecycledBlock(size_t(count > 0 ? count : 1) * sizeof(T)));
}

template <class T>
T* TakeRecycledArray(int64_t rows, int64_t columns)
{
    if (rows < 0 || columns < 0 || (columns > 0 && rows > INT64_MAX / columns))
        return nullptr;
    return TakeRecycledArray<T>(rows * columns);
}
