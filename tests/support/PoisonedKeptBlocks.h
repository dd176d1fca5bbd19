// Fills the kept blocks with one byte, so a render that read a table cell it never
// wrote would show it: kept blocks from 64 KB up, each at most 1.5 times the one before, so every
// take between 64 KB and their largest finds one of them.
#pragma once
#include "imaging/RecycledBlocks.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pixworld_test {

inline void PoisonKeptBlocks(uint8_t fill, size_t largest = 3u * 1024u * 1024u)
{
    FreeRecycledBlocks();
    std::vector<void*> blocks;
    for (size_t size = 64 * 1024; size < largest; size = size * 3 / 2) {
        void* b = TakeRecycledBlock(size);
        if (b == nullptr)
            break;
        std::memset(b, fill, size);
        blocks.push_back(b);
    }
    for (void* b : blocks)
        GiveBackRecycledBlock(b);
}

}  // namespace pixworld_test
