/*
 * Chooses the lane count at run time: a limit below 8 forces 1, otherwise AVX2 support decides
 * between 8 and 1.
 */
#include "effects/lights/SpotLightLanes.h"
#include "port/ProcessorFeatures.h"

#include <atomic>

namespace {

std::atomic<int32_t> gLaneLimit{8};

int32_t ProcessorLanes()
{
    return ProcessorHasAvx2() ? 8 : 1;
}

}  // namespace

int32_t SpotLightLanesInUse()
{
    return gLaneLimit.load(std::memory_order_relaxed) >= 8 ? ProcessorLanes() : 1;
}

void SetSpotLightLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes);
}
