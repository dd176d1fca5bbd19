#include "filters/convolution/KeptBlocks.h"

#include "port/TryAllocate.h"

#include <mutex>
#include <new>

namespace {

const int kKeptBlocks = 8;
// What may stay kept in all, so that a 32-bit host's address space is not held by scratch: one
// frame of about 4K and the row windows of a pool.
const size_t kMostKeptBytes = size_t(40) << 20;

struct Kept {
    std::mutex lock;
    void* blocks[kKeptBlocks] = {};
    size_t capacities[kKeptBlocks] = {};
    ~Kept()
    {
        for (void* b : blocks)
            ::operator delete(b);
    }
};

Kept& TheKept()
{
    static Kept kept;
    return kept;
}

}  // namespace

void* TakeKeptBlock(size_t bytes, size_t* capacity)
{
    *capacity = 0;
    if (!TryAllocationAllowed())
        return nullptr;
    if (bytes == 0)
        bytes = 1;
    {
        Kept& kept = TheKept();
        std::lock_guard<std::mutex> hold(kept.lock);
        // The smallest that fits, so a large block stays for a large taker.
        int best = -1;
        for (int i = 0; i < kKeptBlocks; ++i)
            if (kept.blocks[i] != nullptr && kept.capacities[i] >= bytes &&
                (best < 0 || kept.capacities[i] < kept.capacities[best]))
                best = i;
        if (best >= 0) {
            void* block = kept.blocks[best];
            *capacity = kept.capacities[best];
            kept.blocks[best] = nullptr;
            kept.capacities[best] = 0;
            return block;
        }
    }
    void* block = ::operator new(bytes, std::nothrow);
    if (block != nullptr)
        *capacity = bytes;
    return block;
}

void GiveBackKeptBlock(void* block, size_t capacity)
{
    if (block == nullptr)
        return;
    {
        Kept& kept = TheKept();
        std::lock_guard<std::mutex> hold(kept.lock);
        // An empty place, else the place of the smallest block if this one is larger.
        int place = -1;
        size_t total = 0;
        for (int i = 0; i < kKeptBlocks; ++i) {
            total += kept.capacities[i];
            if (place >= 0 && kept.blocks[place] == nullptr)
                continue;
            if (kept.blocks[i] == nullptr)
                place = i;
            else if (kept.capacities[i] < capacity && (place < 0 || kept.capacities[i] < kept.capacities[place]))
                place = i;
        }
        if (place >= 0 && total - kept.capacities[place] + capacity <= kMostKeptBytes) {
            void* freed = kept.blocks[place];
            kept.blocks[place] = block;
            kept.capacities[place] = capacity;
            block = freed;
        }
    }
    ::operator delete(block);
}
