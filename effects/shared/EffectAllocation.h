// Buffers of the distortion effects whose failure the caller reports itself (an ok flag, the
// out-of-memory alert): counted engine allocations (port/TryAllocate.h), checked for a size that
// would wrap before anything is multiplied, and left uninitialised since every user fills them.
#pragma once
#include "port/TryAllocate.h"

#include <cstddef>
#include <cstdint>
#include <new>

// An array of count elements, null when count is negative, too large or not available.
template <class T>
T* NewEffectArray(int64_t count)
{
    if (!TryAllocationAllowed())
        return nullptr;
    if (count < 0 || uint64_t(count) > (SIZE_MAX / sizeof(T)) - 1)
        return nullptr;
    return new (std::nothrow) T[size_t(count) > 0 ? size_t(count) : 1];
}

// rows x columns elements, null when the product is negative or too large.
template <class T>
T* NewEffectArray(int64_t rows, int64_t columns)
{
    if (rows < 0 || columns < 0 || (columns > 0 && rows > INT64_MAX / columns))
        return NewEffectArray<T>(-1);
    return NewEffectArray<T>(rows * columns);
}
