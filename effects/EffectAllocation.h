// Buffers of the distortion effects: a null answer instead of an exception when memory runs out
// (or when a test asks for a failure), and a size check before any multiplication can wrap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

namespace effect_allocation {
// True when the coming allocation is to fail (the test seam below).
bool ConsumeFailure();
}

// An array of count elements, null when count is negative, too large or not available.
template <class T>
T* NewEffectArray(int64_t count)
{
    if (count < 0 || uint64_t(count) > (SIZE_MAX / sizeof(T)) - 1)
        return nullptr;
    if (effect_allocation::ConsumeFailure())
        return nullptr;
    return new (std::nothrow) T[size_t(count) > 0 ? size_t(count) : 1];
}

// rows x columns elements, null when the product is negative or too large.
template <class T>
T* NewEffectArray(int64_t rows, int64_t columns)
{
    if (rows < 0 || columns < 0 || (columns > 0 && rows > INT64_MAX / columns))
        return nullptr;
    return NewEffectArray<T>(rows * columns);
}

// Test seam: the allocation with this index (0-based, counted over the coming NewEffectArray
// calls) fails; -1 fails none.
void SetEffectAllocationFailureForTest(int index);
