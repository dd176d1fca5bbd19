#include "shapes/SurfaceLightLanes.h"
#include "port/ProcessorFeatures.h"

namespace {

Avx2LaneChoice gLanes;

}  // namespace

int32_t SurfaceLightLanesInUse()
{
    return gLanes.Lanes();
}

void SetSurfaceLightLaneLimitForTest(int32_t lanes)
{
    gLanes.Limit(lanes);
}
