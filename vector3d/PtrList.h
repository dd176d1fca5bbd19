// The engine's owning list of individually allocated items. Appending beyond the capacity grows it
// to capacity + 64 and then by the growth factor until the items fit, and by half at least.
// A large array is kept when the list is cleared and serves its next growth: the engine clears its
// lists every frame, and an array that size came back as fresh pages, dear to touch.
#pragma once
#include "vector3d/RecordPool.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

template <class T>
class PtrList {
public:
    explicit PtrList(float growthFactor) : growth(growthFactor) {}
    ~PtrList()
    {
        Clear();
        delete[] spare;
    }

    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;

    // Room for k more items.
    void Reserve(int32_t k)
    {
        if (k <= 0 || int64_t(count) + k <= capacity)
            return;
        const int64_t needed = int64_t(count) + k;
        const int64_t limit = int64_t(0x7FFFFFFF) / int64_t(sizeof(T*));
        if (needed > limit)
            throw std::bad_alloc();
        int64_t grown = int64_t(capacity) + 64;
        while (grown < needed) {
            const double next = double(grown) * double(growth);
            if (next > double(limit)) {
                grown = limit;
                break;
            }
            // A factor of 1 or less would never get there.
            grown = int64_t(next) > grown ? int64_t(next) : needed;
        }
        // Items appended one at a time would otherwise grow it by 64 each time and copy the whole
        // array again and again: it grows by half at least.
        const int64_t byHalf = int64_t(capacity) + capacity / 2;
        if (grown < byHalf)
            grown = byHalf < limit ? byHalf : limit;
        if (grown <= room) {
            capacity = int32_t(grown);  // the kept array was larger than the list needed
            return;
        }
        T** bigger = nullptr;
        int32_t biggerRoom = int32_t(grown);
        if (spare != nullptr && spareRoom >= grown) {
            bigger = spare;
            biggerRoom = spareRoom;
            spare = nullptr;
            spareRoom = 0;
        } else if (grown == kFirstRoom) {
            bigger = static_cast<T**>(FirstPointerArrays().Take());
        } else {
            bigger = new T*[size_t(grown)];
        }
        if (count > 0)
            std::memcpy(bigger, items, size_t(count) * sizeof(T*));
        Drop(items, room);
        items = bigger;
        room = biggerRoom;
        capacity = int32_t(grown);
    }

    // A new item with its record's defaults; its index.
    int32_t Append()
    {
        Reserve(1);
        items[count] = new T();
        return count++;
    }

    // Takes ownership of item; its index.
    int32_t Adopt(T* item)
    {
        try {
            Reserve(1);
        } catch (...) {
            delete item;
            throw;
        }
        items[count] = item;
        return count++;
    }

    // Deletes item i; the later items move down one place.
    void RemoveAt(int32_t i)
    {
        delete items[i];
        if (i + 1 < count)
            std::memmove(items + i, items + i + 1, size_t(count - i - 1) * sizeof(T*));
        --count;
    }

    void Clear()
    {
        if constexpr (decltype(DeletesAll<T>(0))::value)
            T::DeleteAll(items, count);
        else
            for (int32_t i = 0; i < count; ++i)
                delete items[i];
        Drop(items, room);
        items = nullptr;
        room = 0;
        capacity = 0;
        count = 0;
    }

    // Moves every item of other to the end of this list, in order; other is left empty.
    void TakeAllFrom(PtrList& other)
    {
        Reserve(other.count);
        if (other.count > 0)
            std::memcpy(items + count, other.items, size_t(other.count) * sizeof(T*));
        count += other.count;
        other.count = 0;
    }

    void Swap(PtrList& other)
    {
        T** p = items;
        items = other.items;
        other.items = p;
        int32_t c = capacity;
        capacity = other.capacity;
        other.capacity = c;
        c = count;
        count = other.count;
        other.count = c;
        c = room;
        room = other.room;
        other.room = c;
        float g = growth;
        growth = other.growth;
        other.growth = g;
    }

    T& operator[](int32_t i) { return *items[i]; }
    const T& operator[](int32_t i) const { return *items[i]; }

    T** items = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    float growth;

private:
    // Whether U's records go back to their pool in one go.
    template <class U>
    static auto DeletesAll(int) -> decltype(U::DeleteAll(static_cast<U* const*>(nullptr), 0), std::true_type());
    template <class U>
    static std::false_type DeletesAll(...);

    // Arrays of this many bytes or more are kept as the spare.
    static const size_t kKeptBytes = 64 * 1024;
    // A list's first array, and only that, has this room: such arrays come from a pool shared by
    // every list, as a frame's map makes and drops one for each of its thousands of cells.
    static const int32_t kFirstRoom = kFirstPointerArrayRoom;

    // Keeps a large array as the spare (the larger of the two), frees the rest.
    void Drop(T** array, int32_t arrayRoom)
    {
        if (array != nullptr && arrayRoom == kFirstRoom) {
            FirstPointerArrays().Give(array);
            return;
        }
        if (array != nullptr && size_t(arrayRoom) * sizeof(T*) >= kKeptBytes && arrayRoom > spareRoom) {
            delete[] spare;
            spare = array;
            spareRoom = arrayRoom;
            return;
        }
        delete[] array;
    }

    // The true size of items, at least capacity.
    int32_t room = 0;
    T** spare = nullptr;
    int32_t spareRoom = 0;
};
