/*
 * Tells the blur kernels their lane count: what the processor offers, or 4 while the atomic limit
 * is below 8.
 */
#include "imaging/BlurLanes.h"
#include "port/ProcessorFeatures.h"

#include <atomic>

namespace {

std::atomic<int32_t> gLaneLimit{8};

int32_t ProcessorLanes()
{
    return ProcessorHasAvx2() ? 8 : 4;
}

}  // namespace

int32_t BlurLanesInUse()
{
    return gLaneLimit.load(std::memory_order_relaxed) >= 8 ? ProcessorLanes() : 4;
}

void SetBlurLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes);
}
