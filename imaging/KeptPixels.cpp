#include "imaging/KeptPixels.h"

#include <cstdlib>
#include <mutex>

namespace {

// Smaller blocks come from the heap's own free lists: they are not worth keeping.
const size_t kSmallest = 256 * 1024;
// A few frames' images of a full-size picture; a 32-bit host has little address space to spare.
const size_t kHeldLimit = 48u * 1024u * 1024u;
const int kSlots = 24;

struct Block {
    uint8_t* pixels;
    size_t size;
};

void FreeBlock(uint8_t* pixels)
{
    HGLOBAL handle = GlobalHandle(pixels);
    if (handle != nullptr) {
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
}

struct Kept {
    std::mutex lock;
    Block blocks[kSlots] = {};
    size_t held = 0;
    // A host unloads and reloads plug-ins: the kept blocks go with the module.
    ~Kept()
    {
        for (Block& b : blocks)
            if (b.pixels != nullptr)
                FreeBlock(b.pixels);
    }
};

Kept& KeptBlocks()
{
    static Kept kept;
    return kept;
}

// The bytes a world of rect needs, as the world allocates them; 0 when the rect is not one.
size_t BytesFor(const Rect& rect)
{
    const int width = rect.right - rect.left;
    if (width < 0 || width > XGWorld::kMaxWidth)
        return 0;
    const size_t size = size_t(std::abs(int(rect.bottom) - int(rect.top))) * size_t(width) * 4;
    return size < 4 ? 4 : size;
}

// A kept block of at least `bytes` and not much more, or null.
uint8_t* TakeBlock(size_t bytes)
{
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    int best = -1;
    for (int i = 0; i < kSlots; ++i) {
        const Block& b = k.blocks[i];
        if (b.pixels != nullptr && b.size >= bytes && b.size - bytes <= bytes / 8 &&
            (best < 0 || b.size < k.blocks[best].size))
            best = i;
    }
    if (best < 0)
        return nullptr;
    uint8_t* pixels = k.blocks[best].pixels;
    k.held -= k.blocks[best].size;
    k.blocks[best] = Block{nullptr, 0};
    return pixels;
}

// Keeps the block, or frees it when it is small or there is no room.
void KeepBlock(uint8_t* pixels, size_t size)
{
    if (size >= kSmallest && size <= kHeldLimit) {
        Kept& k = KeptBlocks();
        std::lock_guard<std::mutex> hold(k.lock);
        // A block already kept is not kept twice: two takers would then share it.
        for (const Block& b : k.blocks)
            if (b.pixels == pixels)
                return;
        for (;;) {
            int freeSlot = -1, smallest = -1;
            for (int i = 0; i < kSlots; ++i) {
                if (k.blocks[i].pixels == nullptr) {
                    if (freeSlot < 0)
                        freeSlot = i;
                } else if (smallest < 0 || k.blocks[i].size < k.blocks[smallest].size) {
                    smallest = i;
                }
            }
            if (freeSlot >= 0 && k.held + size <= kHeldLimit) {
                k.blocks[freeSlot] = Block{pixels, size};
                k.held += size;
                return;
            }
            // Room is made by freeing the smallest kept blocks first: the big ones cost the most
            // pages to make again.
            k.held -= k.blocks[smallest].size;
            FreeBlock(k.blocks[smallest].pixels);
            k.blocks[smallest] = Block{nullptr, 0};
        }
    }
    FreeBlock(pixels);
}

}  // namespace

bool TakeKeptPixels(PixWorld& world, const Rect& rect)
{
    if (world.HasPixels())
        return world.SetBounds(rect);
    const size_t bytes = BytesFor(rect);
    uint8_t* pixels = bytes >= kSmallest ? TakeBlock(bytes) : nullptr;
    if (pixels == nullptr)
        return world.SetBounds(rect);
    world.DisposePixels();
    world.pixels = pixels;
    world.ownsPixels = 1;
    world.rowBytes = int16_t((rect.right - rect.left) * 4);
    world.bottomUp = rect.bottom > rect.top ? 1 : 0;
    world.bounds = rect;
    world.NormalizeBounds();
    return true;
}

void GiveBackKeptPixels(PixWorld& world)
{
    if (!world.ownsPixels || world.pixels == nullptr) {
        world.DisposePixels();
        return;
    }
    uint8_t* pixels = world.pixels;
    HGLOBAL handle = GlobalHandle(pixels);
    const size_t size = handle != nullptr ? size_t(GlobalSize(handle)) : 0;
    world.ownsPixels = 0;
    world.DisposePixels();
    if (handle == nullptr)
        return;
    KeepBlock(pixels, size);
}

void FreeKeptPixels()
{
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    for (Block& b : k.blocks) {
        if (b.pixels != nullptr)
            FreeBlock(b.pixels);
        b = Block{nullptr, 0};
    }
    k.held = 0;
}

size_t KeptPixelBytes()
{
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    return k.held;
}
