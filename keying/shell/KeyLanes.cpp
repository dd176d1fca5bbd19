#include "keying/shell/KeyLanes.h"

#include <atomic>

namespace keying {

namespace {

std::atomic<int32_t> gLaneLimit{16};

// The processor has the instructions and the system saves their registers (the check reads
// both).
int32_t ProcessorLanes()
{
    static const int32_t lanes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? 8 : 4;
    }();
    return lanes;
}

}  // namespace

int32_t KeyLanesInUse()
{
    const int32_t lanes = ProcessorLanes();
    return lanes <= gLaneLimit.load(std::memory_order_relaxed) ? lanes : 4;
}

void SetKeyLaneLimitForTest(int32_t lanes)
{
    gLaneLimit.store(lanes);
}

}  // namespace keying
