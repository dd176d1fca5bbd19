// The engine's owning list of individually allocated items. Appending beyond the capacity grows it
// to capacity + 64 and then by the growth factor until the items fit, and by half at least.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>

template <class T>
class PtrList {
public:
    explicit PtrList(float growthFactor) : growth(growthFactor) {}
    ~PtrList() { Clear(); }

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
        T** bigger = new T*[size_t(grown)];
        if (count > 0)
            std::memcpy(bigger, items, size_t(count) * sizeof(T*));
        delete[] items;
        items = bigger;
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
        for (int32_t i = 0; i < count; ++i)
            delete items[i];
        delete[] items;
        items = nullptr;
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
};
