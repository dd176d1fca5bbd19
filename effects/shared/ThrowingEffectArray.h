// Buffers of the lights, displacement maps and motion blur, whose failure leaves the work: counted
// engine allocations (effects/EffectAllocation.h) that raise the engine's memory exception instead
// of answering null.
#pragma once
#include "effects/shared/EffectAllocation.h"
#include "imaging/LookupTables.h"
#include "port/LException.h"
#include "port/MacTypes.h"

#include <cstdint>

template <class T>
T* NewEffectArrayOrThrow(int64_t count)
{
    T* p = NewEffectArray<T>(count);
    if (p == nullptr)
        throw LException(memFullErr);
    return p;
}

template <class T>
T* NewEffectArrayOrThrow(int64_t rows, int64_t columns)
{
    T* p = NewEffectArray<T>(rows, columns);
    if (p == nullptr)
        throw LException(memFullErr);
    return p;
}

// A table of count entries and its two guard entries, owned by the buffer (IntBuffer::Free).
inline void AllocateTableOrThrow(IntBuffer* table, int32_t count)
{
    table->Free();
    table->storage = NewEffectArrayOrThrow<int32_t>(int64_t(count) + 2);
    table->items = table->storage;
    table->count = count;
    table->capacity = count + 2;
    table->built = 0;
    table->ok = 1;
}
