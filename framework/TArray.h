// The framework's array: items by value, numbered from 1, optionally kept in the order of a
// comparator. Index 0 means "not found".
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

// Items sit in a zero-based vector, so the methods that take or give an index shift it by one. The
// comparator is set at construction and has no setter here; it decides both where AddItem puts an
// item and what FetchIndexOf counts as equal.
template <typename T>
class TArray {
public:
    typedef int (*Comparator)(const T& a, const T& b);

    explicit TArray(Comparator comparator = nullptr) : mComparator(comparator) {}

    int32_t GetCount() const { return int32_t(mItems.size()); }
    bool ValidIndex(int32_t index) const { return index >= 1 && index <= GetCount(); }
    bool FetchItemAt(int32_t index, T& item) const
    {
        if (!ValidIndex(index))
            return false;
        item = mItems[size_t(index - 1)];
        return true;
    }
    // Unchecked, unlike FetchItemAt: the index must already be valid, since 0 would wrap to a huge
    // offset.
    T& operator[](int32_t index) { return mItems[size_t(index - 1)]; }
    const T& operator[](int32_t index) const { return mItems[size_t(index - 1)]; }
    int32_t FetchIndexOf(const T& item) const
    {
        // With LCStringComparator two names match by their text; without a comparator, pointers
        // would match by address.
        for (size_t i = 0; i < mItems.size(); ++i)
            if (mComparator ? mComparator(mItems[i], item) == 0 : mItems[i] == item)
                return int32_t(i + 1);
        return 0;
    }
    // Sorted when the array has a comparator, else appended.
    int32_t AddItem(const T& item)
    {
        size_t at = mItems.size();
        if (mComparator != nullptr) {
            at = 0;
            // Equal items are stepped over, so a duplicate lands after its equals: adding 5 to {3,
            // 5, 7} answers index 3.
            while (at < mItems.size() && mComparator(mItems[at], item) <= 0)
                ++at;
        }
        mItems.insert(mItems.begin() + std::ptrdiff_t(at), item);
        return int32_t(at + 1);
    }
    // The comparator is not consulted, so in a sorted array the caller must pick a position that
    // keeps the order AddItem relies on.
    void InsertItemAt(int32_t index, const T& item)
    {
        if (index < 1)
            index = 1;
        if (index > GetCount() + 1)
            index = GetCount() + 1;
        mItems.insert(mItems.begin() + (index - 1), item);
    }
    void RemoveItemsAt(int32_t count, int32_t index)
    {
        if (!ValidIndex(index) || count <= 0)
            return;
        // The one-based last index doubles as the zero-based end: with 5 items, index 4 and count
        // 10, last is 5 and offsets 3 and 4 go.
        const int32_t last = index + count - 1 > GetCount() ? GetCount() : index + count - 1;
        mItems.erase(mItems.begin() + (index - 1), mItems.begin() + last);
    }
    // An absent item gives index 0, which RemoveItemsAt ignores; of several equal items only the
    // first goes.
    void Remove(const T& item) { RemoveItemsAt(1, FetchIndexOf(item)); }
    void RemoveAllItems() { mItems.clear(); }
    // A copy to walk while the array may change.
    std::vector<T> Snapshot() const { return mItems; }

private:
    std::vector<T> mItems;
    Comparator mComparator;
};

// Case-sensitive byte comparison of NUL-terminated names.
struct LCStringComparator {
    static int Compare(const char* const& a, const char* const& b) { return std::strcmp(a, b); }
};
