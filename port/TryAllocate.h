// Allocations whose failure the caller reports itself (an ok or ready flag, an alert, an image left
// as it was) instead of raising the memory exception. Each one is counted, so a test can make the
// N-th of them fail and reach those paths for real.
#pragma once
#include <cstddef>
#include <new>

// False when the test seam says this allocation is to fail; counts it either way.
bool TryAllocationAllowed();

// Test seam: the allocation with this 0-based index, counted over the coming TryNewArray and
// TryNew calls of every thread, fails as if memory were out; -1 fails none.
void SetTryAllocationFailureForTest(int index);
// Allocations counted since the count was last reset.
int CountedTryAllocations();
void ResetTryAllocationCount();

// count elements (at least one), each value-initialised (plain numbers 0); null when memory is out.
template <class T>
T* TryNewArray(size_t count)
{
    if (!TryAllocationAllowed())
        return nullptr;
    return new (std::nothrow) T[count > 0 ? count : 1]();
}

template <class T, class... Args>
T* TryNew(Args&&... args)
{
    if (!TryAllocationAllowed())
        return nullptr;
    return new (std::nothrow) T(static_cast<Args&&>(args)...);
}
