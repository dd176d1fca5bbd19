#include "effects/shared/QuadSamplerLanes.h"

#include <atomic>

namespace {

std::atomic<int32_t> gLaneLimit{8};

// The processor has the instructions and the system saves their registers (the check reads both).
int32_t ProcessorLanes()
{
    static const int32_t lanes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? 8 : 4;
    }();
    return lanes;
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
