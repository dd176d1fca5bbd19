#include "editor/player/CPlayerTimer.h"
#include <windows.h>

namespace {
uint32_t SystemTicks() { return GetTickCount(); }
}

CPlayerTimer::TickSource CPlayerTimer::tickSource = SystemTicks;

void CPlayerTimer::Start(uint32_t count, int32_t first, float newRate, uint8_t newMode)
{
    frameCount = count;
    firstFrame = first;
    rate = newRate < 0.0f ? 0.0f : newRate;
    mode = newMode;
    startTick = tickSource();
    running = count > 0 && rate > 0.0f;
}

void CPlayerTimer::Stop() { running = false; }

int32_t CPlayerTimer::CurrentFrame() const
{
    if (!running)
        return -1;
    // The tick counter wraps after 49 days; the unsigned 32-bit difference stays right across it.
    const uint64_t elapsed = static_cast<uint32_t>(tickSource() - static_cast<uint32_t>(startTick));
    // Divided by 1000 rather than multiplied by 0.001, which is not exact: 400 ms at 10 frames per
    // second must give frame 4, not 3.999...
    const long double frames = static_cast<long double>(elapsed) * static_cast<long double>(rate) / 1000.0L;
    const uint32_t n = static_cast<uint32_t>(static_cast<uint64_t>(frames));
    switch (mode) {
    case kPingPong: {
        uint32_t r = n % frameCount;
        if ((n / frameCount) & 1u)
            r = frameCount - 1 - r;
        return firstFrame + static_cast<int32_t>(r);
    }
    case kLoop:
        return firstFrame + static_cast<int32_t>(n % frameCount);
    default:
        return n < frameCount ? firstFrame + static_cast<int32_t>(n) : -1;
    }
}
