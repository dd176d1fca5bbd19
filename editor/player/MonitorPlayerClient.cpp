#include "editor/player/MonitorPlayerClient.h"
#include "framework/LApplication.h"

MonitorPlayerClient::~MonitorPlayerClient() { monitor.CacheCleared(); }

void MonitorPlayerClient::PlayStarted()
{
    const int32_t ticks = monitor.PlayStarted(mApplication != nullptr ? mApplication->GetSleepTime() : 0);
    if (mApplication != nullptr)
        mApplication->SetSleepTime(ticks);
}

void MonitorPlayerClient::PlayStopped()
{
    // Every client hears the stop, also one that never heard the start.
    if (mApplication != nullptr && started)
        mApplication->SetSleepTime(monitor.PlayStopped());
}

uint32_t MonitorPlayerClient::CacheRangeStarted(uint32_t count, const int32_t* frames)
{
    // A failed image leaves the images made so far; the player plays those.
    try {
        return monitor.CacheRangeStarted(count, frames);
    } catch (...) {
        return static_cast<uint32_t>(monitor.CacheCount());
    }
}
