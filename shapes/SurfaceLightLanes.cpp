/*
 * Holds the process-wide choice of lane count and classifies normals for the lane shading.
 */
#include "shapes/SurfaceLightLanes.h"
#include "port/ProcessorFeatures.h"

#include <cmath>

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

NormalZeros ZerosOfNormal(float x, float y, float z)
{
    // Negative zero counts as zero too. A normal of (0, 0, -1) gives flat 3 and axis 2; (0, 0, 2)
    // gives flat 3 but axis -1.
    const int flat = (x == 0.0f ? 1 : 0) | (y == 0.0f ? 2 : 0) | (z == 0.0f ? 4 : 0);
    const int axis = flat == 6 && std::fabs(x) == 1.0f   ? 0
                     : flat == 5 && std::fabs(y) == 1.0f ? 1
                     : flat == 3 && std::fabs(z) == 1.0f ? 2
                                                          : -1;
    return {flat, axis};
}
