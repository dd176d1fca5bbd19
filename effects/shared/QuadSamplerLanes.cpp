/*
 * Chooses the quad sampler's lane count: a stored limit below 8 forces four lanes, otherwise AVX2
 * support decides between eight and four.
 */
#include "effects/shared/QuadSamplerLanes.h"
#include "port/ProcessorFeatures.h"

#include <atomic>

namespace {

std::atomic<int32_t> gLaneLimit{8};

int32_t ProcessorLanes()
{
    return ProcessorHasAvx2() ? 8 : 4;
}

}  // namespace

int32_t QuadSamplerLanesInUse()
{
    return gLaneLimit.load(std::memory_order_relaxed) >= 8 ? ProcessorLanes() : 4;
}

void SetQuadSamplerLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes);
}
