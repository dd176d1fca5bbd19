/*
 * Counts allocation checks down to the one chosen to fail.
 */
#include "effects/EffectAllocation.h"

#include <atomic>

namespace {
std::atomic<int> gFailIndex{-1};
}

bool effect_allocation::ConsumeFailure()
{
    int index = gFailIndex.load(std::memory_order_relaxed);
    if (index < 0)
        return false;
    // From 1, the first call passes; the second fails and leaves -1, which disarms.
    gFailIndex.store(index - 1, std::memory_order_relaxed);
    return index == 0;
}

void SetEffectAllocationFailureForTest(int index)
{
    gFailIndex.store(index < 0 ? -1 : index);
}
