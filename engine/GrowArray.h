// 1-based array of equal-sized items (object pointers in every use) stored back to back in one
// memory handle. Owns its storage only, never what the items point to.
#pragma once
#include "port/MemoryHandles.h"
#include <cstdint>

class GrowArray {
public:
    GrowArray(int32_t elementSize, int32_t initialCount);  // throws memFullErr when no storage can be made
    ~GrowArray();
    GrowArray(const GrowArray&) = delete;
    GrowArray& operator=(const GrowArray&) = delete;

    // Inserts n copies of *item at index (below 1 means 1, above the count appends); a null item
    // leaves the new places uninitialised. Throws memFullErr, unchanged, when the storage cannot grow.
    void InsertItems(int32_t n, int32_t index, const void* item);
    // Removes n items from index (1..count, else nothing), cut at the end of the array.
    void RemoveItems(int32_t n, int32_t index);
    // Copies item index into out; false and out untouched when index is outside 1..count.
    bool FetchItem(int32_t index, void* out) const;
    // Address of item index without a range test; valid until the next insert or remove.
    void* ItemPtr(int32_t index) const;

    void SetCurrentIndex(int32_t index) { mCurrentIndex = index; }
    int32_t GetCurrentIndex() const { return mCurrentIndex; }
    int32_t GetCount() const { return mCount; }
    int32_t GetElementSize() const { return mElementSize; }

    // Pointer items, the common case.
    template <class T>
    T* FetchPointer(int32_t index) const
    {
        T* p = nullptr;
        FetchItem(index, &p);
        return p;
    }

private:
    void Resize(int32_t count);

    int32_t mElementSize;
    int32_t mCount = 0;
    int32_t mCurrentIndex = 0;
    Handle mStorage = nullptr;
};
