// One large buffer kept from one render to the next: a frame's mesh, light table or work image
// taken from the shelf is already mapped in, where a fresh one costs a page fault per page on
// first touch. A render that finds the shelf empty, or holding a block of another size, keeps what
// it allocated as usual.
#pragma once
#include "imaging/PixWorld.h"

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

// The same for an image with pixels of its own.
class WorldShelf {
public:
    WorldShelf() = default;
    ~WorldShelf() { delete world; }
    WorldShelf(const WorldShelf&) = delete;
    WorldShelf& operator=(const WorldShelf&) = delete;

    // The shelved image when its bounds and row layout are like's (its pixels are stale), else null.
    PixWorld* Take(const PixWorld& like)
    {
        std::lock_guard<std::mutex> hold(lock);
        if (world == nullptr || !Alike(*world, like))
            return nullptr;
        PixWorld* taken = world;
        world = nullptr;
        return taken;
    }

    // Keeps w (an image owning its pixels) for the next render; whatever was shelved is deleted.
    void Put(PixWorld* w)
    {
        PixWorld* old;
        {
            std::lock_guard<std::mutex> hold(lock);
            old = world;
            world = w;
        }
        delete old;
    }

private:
    static bool Alike(const PixWorld& a, const PixWorld& b)
    {
        return a.bounds.top == b.bounds.top && a.bounds.left == b.bounds.left && a.bounds.bottom == b.bounds.bottom &&
               a.bounds.right == b.bounds.right && a.rowBytes == b.rowBytes && a.bottomUp == b.bottomUp &&
               a.HasPixels() && a.ownsPixels;
    }

    std::mutex lock;
    PixWorld* world = nullptr;
};
