/*
 * Counts allocation attempts across all threads and refuses the one whose index a test has chosen.
 */
#include "port/TryAllocate.h"

#include <atomic>

namespace {

std::atomic<int> gFailIndex{-1};
std::atomic<int> gCount{0};

}  // namespace

bool TryAllocationAllowed()
{
    // fetch_add answers the count before the increment, so the first attempt has index 0.
    const int index = gCount.fetch_add(1);
    const int failing = gFailIndex.load();
    return failing < 0 || index != failing;
}

void SetTryAllocationFailureForTest(int index)
{
    gCount.store(0);
    gFailIndex.store(index < 0 ? -1 : index);
}

int CountedTryAllocations()
{
    return gCount.load();
}

void ResetTryAllocationCount()
{
    gCount.store(0);
}
