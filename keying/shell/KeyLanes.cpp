/*
 * Picks 8 lanes on an AVX2 processor and 4 otherwise, within an adjustable limit.
 */
#include "keying/shell/KeyLanes.h"
#include "port/ProcessorFeatures.h"

#include <atomic>

namespace keying {

namespace {

std::atomic<int32_t> gLaneLimit{16};

int32_t ProcessorLanes()
{
    return ProcessorHasAvx2() ? 8 : 4;
}

}  // namespace

int32_t KeyLanesInUse()
{
    const int32_t lanes = ProcessorLanes();
    // A limit below 8 gives 4, even a limit of 1.
    return lanes <= gLaneLimit.load(std::memory_order_relaxed) ? lanes : 4;
}

void SetKeyLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes);
}

}  // namespace keying
