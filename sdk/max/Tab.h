// A growable table of plain values (pointers, points, records without constructors), kept in one
// block from the C run-time's heap so that any module may grow or free it. Append grows by the
// given step beyond what it needs.
#pragma once
#include <cstdlib>
#include <cstring>

template <class T>
class Tab {
public:
    Tab() {}
    Tab(const Tab& o) { *this = o; }
    ~Tab() { std::free(items); }
    Tab& operator=(const Tab& o)
    {
        if (this != &o) {
            SetCount(o.count);
            if (o.count > 0)
                std::memcpy(items, o.items, sizeof(T) * size_t(o.count));
        }
        return *this;
    }

    int Count() const { return count; }
    void ZeroCount() { count = 0; }
    // False when room could not be made; the table is then unchanged.
    bool SetCount(int n)
    {
        if (n < 0)
            n = 0;
        if (n > capacity && !Resize(n))
            return false;
        count = n;
        return true;
    }
    // Appends n values; the answer is the index of the first, or -1 when there was no room.
    int Append(int n, const T* values, int growStep = 0)
    {
        if (n <= 0)
            return count;
        if (count + n > capacity && !Resize(count + n + (growStep > 0 ? growStep : 0)))
            return -1;
        std::memcpy(items + count, values, sizeof(T) * size_t(n));
        count += n;
        return count - n;
    }
    void Delete(int start, int n)
    {
        if (start < 0 || n <= 0 || start >= count)
            return;
        if (start + n > count)
            n = count - start;
        std::memmove(items + start, items + start + n, sizeof(T) * size_t(count - start - n));
        count -= n;
    }
    bool Resize(int n)
    {
        if (n < count)
            n = count;
        if (n == 0) {
            std::free(items);
            items = nullptr;
            capacity = 0;
            return true;
        }
        T* grown = static_cast<T*>(std::realloc(items, sizeof(T) * size_t(n)));
        if (grown == nullptr)
            return false;
        items = grown;
        capacity = n;
        return true;
    }
    void Shrink() { Resize(count); }
    int Capacity() const { return capacity; }

    T& operator[](int i) { return items[i]; }
    const T& operator[](int i) const { return items[i]; }
    T* Addr(int i) { return items + i; }

private:
    T* items = nullptr;
    int count = 0;
    int capacity = 0;
};

// Names each held once in a block of their own.
class NameTab : public Tab<char*> {
public:
    NameTab() {}
    NameTab(const NameTab&) = delete;
    NameTab& operator=(const NameTab&) = delete;
    ~NameTab() { Clear(); }
    // The index of the name, added when it is not there yet; -1 when there was no room.
    int AddName(const char* name)
    {
        const int found = FindName(name);
        if (found >= 0)
            return found;
        const size_t n = std::strlen(name) + 1;
        char* copy = static_cast<char*>(std::malloc(n));
        if (copy == nullptr)
            return -1;
        std::memcpy(copy, name, n);
        const int at = Append(1, &copy, 8);
        if (at < 0)
            std::free(copy);
        return at;
    }
    int FindName(const char* name) const
    {
        for (int i = 0; i < Count(); ++i)
            if (std::strcmp((*this)[i], name) == 0)
                return i;
        return -1;
    }
    void Clear()
    {
        for (int i = 0; i < Count(); ++i)
            std::free((*this)[i]);
        ZeroCount();
    }
};
