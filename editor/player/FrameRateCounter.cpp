#include "editor/player/FrameRateCounter.h"

void FrameRateCounter::Start(uint32_t now)
{
    frameCount = 0;
    startTick = now;
}

bool FrameRateCounter::FramePlayed(uint32_t now, float& rate)
{
    ++frameCount;
    if (frameCount <= 14)
        return false;
    const int32_t elapsed = static_cast<int32_t>(static_cast<uint32_t>(now - static_cast<uint32_t>(startTick)));
    // Fifteen frames within one tick give no rate: keep counting rather than divide by zero.
    if (elapsed == 0)
        return false;
    rate = static_cast<float>(frameCount * 1000) / static_cast<float>(elapsed);
    frameCount = 0;
    startTick = now;
    return true;
}
