#include "imaging/RecycledBlocks.h"

#include "port/TryAllocate.h"

#include <mutex>
#include <new>

namespace {

// Each block starts with its usable size; the caller's part starts 16 bytes in.
const size_t kHeader = 16;
// Blocks below this size come from the heap's own free lists: they are not worth keeping.
const size_t kSmallest = 64 * 1024;
// A few frames' tables of a full-size picture.
const size_t kHeldLimit = 48u * 1024u * 1024u;
const int kSlots = 12;

struct Kept {
    std::mutex lock;
    void* blocks[kSlots] = {};
    size_t held = 0;
    // A host unloads and reloads plug-ins: the kept blocks go with the module.
    ~Kept()
    {
        for (void* b : blocks)
            ::operator delete(b);
    }
};

Kept& KeptBlocks()
{
    static Kept kept;
    return kept;
}

size_t& SizeOf(void* block)
{
    return *static_cast<size_t*>(block);
}

void* NewBlock(size_t bytes)
{
    void* block = ::operator new(bytes + kHeader, std::nothrow);
    if (block != nullptr)
        SizeOf(block) = bytes;
    return block;
}

}  // namespace

void* TakeRecycledBlock(size_t bytes)
{
    if (!TryAllocationAllowed() || bytes > SIZE_MAX - kHeader)
        return nullptr;
    if (bytes >= kSmallest) {
        Kept& k = KeptBlocks();
        std::lock_guard<std::mutex> hold(k.lock);
        // The smallest kept block that fits, if it is not more than twice the size asked for.
        int best = -1;
        for (int i = 0; i < kSlots; ++i) {
            void* b = k.blocks[i];
            if (b != nullptr && SizeOf(b) >= bytes && SizeOf(b) / 2 <= bytes &&
                (best < 0 || SizeOf(b) < SizeOf(k.blocks[best])))
                best = i;
        }
        if (best >= 0) {
            void* b = k.blocks[best];
            k.blocks[best] = nullptr;
            k.held -= SizeOf(b);
            return static_cast<char*>(b) + kHeader;
        }
    }
    void* block = NewBlock(bytes);
    return block != nullptr ? static_cast<char*>(block) + kHeader : nullptr;
}

void GiveBackRecycledBlock(void* data)
{
    if (data == nullptr)
        return;
    void* block = static_cast<char*>(data) - kHeader;
    const size_t size = SizeOf(block);
    if (size >= kSmallest && size <= kHeldLimit) {
        Kept& k = KeptBlocks();
        std::lock_guard<std::mutex> hold(k.lock);
        // Room is made by freeing the smallest kept blocks first: the big ones cost the most pages.
        while (k.held + size > kHeldLimit) {
            int smallest = -1;
            for (int i = 0; i < kSlots; ++i)
                if (k.blocks[i] != nullptr && (smallest < 0 || SizeOf(k.blocks[i]) < SizeOf(k.blocks[smallest])))
                    smallest = i;
            if (smallest < 0)
                break;
            k.held -= SizeOf(k.blocks[smallest]);
            ::operator delete(k.blocks[smallest]);
            k.blocks[smallest] = nullptr;
        }
        for (int i = 0; i < kSlots; ++i) {
            if (k.blocks[i] == nullptr) {
                k.blocks[i] = block;
                k.held += size;
                return;
            }
        }
    }
    ::operator delete(block);
}

void FreeRecycledBlocks()
{
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    for (void*& b : k.blocks) {
        ::operator delete(b);
        b = nullptr;
    }
    k.held = 0;
}

size_t RecycledBlockBytes()
{
    Kept& k = KeptBlocks();
    std::lock_guard<std::mutex> hold(k.lock);
    return k.held;
}
