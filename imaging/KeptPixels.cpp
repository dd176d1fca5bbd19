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
    uint32_t claim;  // 0: none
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
    uint32_t lastClaim = 0;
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

bool Fits(const Block& b, size_t bytes)
{
    return b.pixels != nullptr && b.size >= bytes && b.size - bytes <= bytes / 8;
}

uint8_t* TakeSlot(Kept& k, int i)
{
    uint8_t* pixels = k.blocks[i].pixels;
    k.held -= k.blocks[i].size;
    k.blocks[i] = Block{nullptr, 0, 0};
    return pixels;
}

// A kept block of at least `bytes` and not much more, or null: blocks under no claim first, so
// that a claimed one is still there for its owner.
uint8_t* TakeBlock(size_t bytes)
{
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    int best = -1;
    for (int i = 0; i < kSlots; ++i) {
        const Block& b = k.blocks[i];
        if (!Fits(b, bytes))
            continue;
        const Block* c = best < 0 ? nullptr : &k.blocks[best];
        if (c == nullptr || (b.claim == 0) > (c->claim == 0) ||
            ((b.claim == 0) == (c->claim == 0) && b.size < c->size))
            best = i;
    }
    return best < 0 ? nullptr : TakeSlot(k, best);
}

// The block kept under `claim`, when no take has had it since and it fits `bytes`, or null.
uint8_t* TakeClaimedBlock(uint32_t claim, size_t bytes)
{
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    for (int i = 0; i < kSlots; ++i) {
        if (claim != 0 && k.blocks[i].claim == claim && Fits(k.blocks[i], bytes))
            return TakeSlot(k, i);
    }
    return nullptr;
}

// Keeps the block, or frees it when it is small or there is no room. Answers the claim it is
// kept under when `claimed` (never 0), else 0; 0 too when it is not kept.
uint32_t KeepBlock(uint8_t* pixels, size_t size, bool claimed)
{
    if (size >= kSmallest && size <= kHeldLimit) {
        Kept& k = KeptBlocks();
        std::lock_guard<std::mutex> hold(k.lock);
        // A block already kept is not kept twice: two takers would then share it.
        for (const Block& b : k.blocks)
            if (b.pixels == pixels)
                return 0;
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
                uint32_t claim = 0;
                if (claimed) {
                    claim = ++k.lastClaim;
                    if (claim == 0)
                        claim = ++k.lastClaim;
                }
                k.blocks[freeSlot] = Block{pixels, size, claim};
                k.held += size;
                return claim;
            }
            // Room is made by freeing the smallest kept blocks first: the big ones cost the most
            // pages to make again.
            k.held -= k.blocks[smallest].size;
            FreeBlock(k.blocks[smallest].pixels);
            k.blocks[smallest] = Block{nullptr, 0, 0};
        }
    }
    FreeBlock(pixels);
    return 0;
}

// Hands the world's pixels to a block found by `take` (null: none), else SetBounds.
template <class Take>
bool TakeInto(PixWorld& world, const Rect& rect, Take&& take)
{
    if (world.HasPixels())
        return world.SetBounds(rect);
    const size_t bytes = BytesFor(rect);
    uint8_t* pixels = bytes >= kSmallest ? take(bytes) : nullptr;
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

uint32_t GiveBack(PixWorld& world, bool claimed)
{
    if (!world.ownsPixels || world.pixels == nullptr) {
        world.DisposePixels();
        return 0;
    }
    uint8_t* pixels = world.pixels;
    HGLOBAL handle = GlobalHandle(pixels);
    const size_t size = handle != nullptr ? size_t(GlobalSize(handle)) : 0;
    world.ownsPixels = 0;
    world.DisposePixels();
    if (handle == nullptr)
        return 0;
    return KeepBlock(pixels, size, claimed);
}

}  // namespace

bool TakeKeptPixels(PixWorld& world, const Rect& rect)
{
    return TakeInto(world, rect, TakeBlock);
}

bool TakeKeptPixelsBack(PixWorld& world, const Rect& rect, uint32_t claim, bool* untouched)
{
    bool back = false;
    const bool taken = TakeInto(world, rect, [&](size_t bytes) {
        uint8_t* pixels = TakeClaimedBlock(claim, bytes);
        back = pixels != nullptr;
        return back ? pixels : TakeBlock(bytes);
    });
    if (untouched != nullptr)
        *untouched = taken && back;
    return taken;
}

void GiveBackKeptPixels(PixWorld& world)
{
    GiveBack(world, false);
}

uint32_t GiveBackKeptPixelsClaimed(PixWorld& world)
{
    return GiveBack(world, true);
}

void FreeKeptPixels()
{
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    for (Block& b : k.blocks) {
        if (b.pixels != nullptr)
            FreeBlock(b.pixels);
        b = Block{nullptr, 0, 0};
    }
    k.held = 0;
}

size_t KeptPixelBytes()
{
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    return k.held;
}
