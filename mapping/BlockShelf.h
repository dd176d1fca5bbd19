// One large buffer kept from one render to the next: a frame's mesh or light table taken from the
// shelf is already mapped in, where a fresh one costs a page fault per page on first touch. A
// render that finds the shelf empty, or holding a block of another size, allocates as usual.
#pragma once
#include <cstddef>
#include <mutex>

template <class T>
class BlockShelf {
public:
    BlockShelf() = default;
    ~BlockShelf() { delete[] block; }
    BlockShelf(const BlockShelf&) = delete;
    BlockShelf& operator=(const BlockShelf&) = delete;

    // The shelved block when it holds exactly count elements (its contents are stale), else null.
    T* Take(size_t count)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (block == nullptr || size != count)
            return nullptr;
        T* taken = block;
        block = nullptr;
        size = 0;
        return taken;
    }

    // Keeps b (count elements, from new[]) for the next render; whatever was shelved is freed.
    void Put(T* b, size_t count)
    {
        T* old;
        {
            std::lock_guard<std::mutex> hold(lock);
            old = block;
            block = b;
            size = count;
        }
        delete[] old;
    }

private:
    std::mutex lock;
    T* block = nullptr;
    size_t size = 0;
};
