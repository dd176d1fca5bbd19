/*
 * Keeps fixed-size elements side by side in one resizable memory block, addressed from index 1.
 * Inserting grows the block before anything moves, so a failed resize throws with the count
 * unchanged; removing closes the gap first and then shrinks. A pointer from ItemPtr should not be
 * kept across an insertion or removal.
 */
#include "engine/GrowArray.h"
#include "port/LException.h"
#include <cstring>

GrowArray::GrowArray(int32_t elementSize, int32_t initialCount) : mElementSize(elementSize > 0 ? elementSize : 1)
{
    int64_t bytes = int64_t(mElementSize) * (initialCount > 0 ? initialCount : 0);
    mStorage = bytes <= INT32_MAX ? NewMemHandle(int32_t(bytes)) : nullptr;
    if (mStorage == nullptr)
        throw LException(memFullErr);
}

GrowArray::~GrowArray()
{
    if (mStorage != nullptr)
        DisposeMemHandle(mStorage);
}

// A failed resize must not be followed by writes into the old, smaller block.
void GrowArray::Resize(int32_t count)
{
    int64_t bytes = int64_t(count) * mElementSize;
    if (bytes > INT32_MAX)
        throw LException(memFullErr);
    SetMemHandleSize(mStorage, int32_t(bytes));
    if (MemError() != noErr || GetMemHandleSize(mStorage) < bytes)
        throw LException(memFullErr);
}

void GrowArray::InsertItems(int32_t n, int32_t index, const void* item)
{
    if (n < 1)
        return;
    int32_t oldCount = mCount;
    if (int64_t(oldCount) + n > INT32_MAX)
        throw LException(memFullErr);
    Resize(oldCount + n);
    mCount = oldCount + n;
    // Fetched after Resize, which can move the block; for the same reason item must not point into
    // this array.
    uint8_t* base = static_cast<uint8_t*>(mStorage->data);
    if (index > oldCount) {
        index = oldCount + 1;
    } else {
        if (index < 1)
            index = 1;
        // With 3 elements, inserting 2 at index 2 moves elements 2 and 3 to places 4 and 5.
        if (oldCount > 0)
            std::memmove(base + size_t(index - 1 + n) * mElementSize, base + size_t(index - 1) * mElementSize,
                         size_t(oldCount - index + 1) * mElementSize);
    }
    // Each new element gets a copy of the same item; with a null item their bytes are not written
    // here.
    if (item != nullptr)
        for (int32_t i = 0; i < n; ++i)
            std::memcpy(base + size_t(index - 1 + i) * mElementSize, item, size_t(mElementSize));
}

void GrowArray::RemoveItems(int32_t n, int32_t index)
{
    if (index < 1 || index > mCount || n < 1)
        return;
    // A run past the end is cut short: of 5 elements, removing 4 from index 3 removes 3, and
    // nothing has to move.
    if (int64_t(index) + n > mCount) {
        n = mCount - index + 1;
    } else {
        uint8_t* base = static_cast<uint8_t*>(mStorage->data);
        std::memmove(base + size_t(index - 1) * mElementSize, base + size_t(index - 1 + n) * mElementSize,
                     size_t(mCount - index - n + 1) * mElementSize);
    }
    mCount -= n;
    SetMemHandleSize(mStorage, mCount * mElementSize);  // shrinking keeps the block if it cannot move
}

bool GrowArray::FetchItem(int32_t index, void* out) const
{
    if (index < 1 || index > mCount)
        return false;
    std::memcpy(out, static_cast<const uint8_t*>(mStorage->data) + size_t(index - 1) * mElementSize,
                size_t(mElementSize));
    return true;
}

void* GrowArray::ItemPtr(int32_t index) const
{
    // Unlike FetchItem this does not check the index, so callers must keep it within 1 to the
    // count.
    return static_cast<uint8_t*>(mStorage->data) + ptrdiff_t(index - 1) * mElementSize;
}
