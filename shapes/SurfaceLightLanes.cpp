#include "shapes/SurfaceLightLanes.h"
#include "port/ProcessorFeatures.h"

#include <atomic>

namespace {

std::atomic<int32_t> gLaneLimit{8};

}  // namespace

int32_t SurfaceLightLanesInUse()
{
    return gLaneLimit.load(std::memory_order_relaxed) >= 8 && ProcessorHasAvx2() ? 8 : 4;
}

void SetSurfaceLightLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes);
}
