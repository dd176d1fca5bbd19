// Work cut in blocks and shared among a pass crew's shares: each share takes the next block from a
// common counter until none is left, so the cut does not depend on how many helpers come in time.
#pragma once
#include "vector3d/PassCrew.h"
#include "vector3d/ProgressState.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

// Calls body(block, first, end, share) for every block [first, end) of [0, count), `size` items a
// block. The passes' own thread (share 0) reports into the progress slot. False when a share found
// the abort flag set; blocks not yet begun are then left undone.
template <class Body>
bool RunBlocks(PassCrew& crew, int32_t count, int32_t size, ProgressState& progress, int32_t slot, const Body& body)
{
    const int32_t blocks = (count + size - 1) / size;
    std::atomic<int32_t> next{0};
    std::atomic<uint8_t> stopped{0};
    crew.Run([&](int32_t share) {
        for (;;) {
            const int32_t block = next.fetch_add(1);
            if (block >= blocks || stopped.load())
                return;
            if (progress.Aborted()) {
                stopped.store(1);
                return;
            }
            const int32_t first = block * size;
            if (share == 0)
                progress.Set(slot, int32_t(int64_t(first) * 100 / count));
            body(block, first, std::min(count, first + size), share);
        }
    });
    return stopped.load() == 0;
}
