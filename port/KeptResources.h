// Objects of the resource section loaded once per resource module and ID and kept for the process.
// KeptResources holds what a module file keeps under one lock: made at first use, and freed when the
// module's statics are torn down, after which it answers null and callers load and free their own.
// KeptList is a list of kept records found by module and ID.
#pragma once
#include <windows.h>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

// Content: what is kept, default-constructible; its destructor frees what it holds.
template <class Content>
class KeptResources {
public:
    KeptResources() = default;
    ~KeptResources()
    {
        std::lock_guard<std::mutex> hold(mLock);
        mGone = true;
        delete mContent;
        mContent = nullptr;
    }
    KeptResources(const KeptResources&) = delete;
    KeptResources& operator=(const KeptResources&) = delete;

    // The lock, held while it lives.
    class Hold {
    public:
        explicit Hold(KeptResources& store) : mStore(store), mLocked(store.mLock) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        // Made at first call; null once torn down or when it cannot be had.
        Content* Get()
        {
            if (mStore.mContent == nullptr && !mStore.mGone)
                mStore.mContent = new (std::nothrow) Content;
            return mStore.mContent;
        }
        // What is kept so far, without making it.
        Content* Made() const { return mStore.mContent; }

    private:
        KeptResources& mStore;
        std::lock_guard<std::mutex> mLocked;
    };

private:
    std::mutex mLock;
    Content* mContent = nullptr;
    bool mGone = false;
};

// Kept: a record with `module` and `id`, and a `Release()` freeing what it holds (a null object too).
template <class Kept>
class KeptList {
public:
    KeptList() = default;
    ~KeptList()
    {
        for (const Kept& kept : mKept)
            kept.Release();
    }
    KeptList(const KeptList&) = delete;
    KeptList& operator=(const KeptList&) = delete;

    // The record of the module and ID, or null.
    const Kept* Find(HINSTANCE module, int16_t id) const
    {
        for (const Kept& kept : mKept)
            if (kept.module == module && kept.id == id)
                return &kept;
        return nullptr;
    }
    // Keeps the record; when it cannot, releases it and raises.
    const Kept& Keep(const Kept& kept)
    {
        try {
            mKept.push_back(kept);
        } catch (...) {
            kept.Release();
            throw;
        }
        return mKept.back();
    }
    typename std::vector<Kept>::const_iterator begin() const { return mKept.begin(); }
    typename std::vector<Kept>::const_iterator end() const { return mKept.end(); }

private:
    std::vector<Kept> mKept;
};
