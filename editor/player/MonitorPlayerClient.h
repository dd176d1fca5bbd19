// The editor's share of preview playback on the host's external monitor: a player client that
// sends each shown frame to the monitor, keeps the monitor's own RAM cache during a RAM preview,
// and makes the application's idle timer run every 2 ticks while the player plays.
#pragma once
#include "editor/player/CPlayerClient.h"
#include "editor/player/MonitorOutput.h"

class LApplication;

class MonitorPlayerClient : public CPlayerClient {
public:
    // The application's sleep time is changed while playing; null leaves it alone.
    MonitorPlayerClient(EditorHost& host, LApplication* application) : monitor(host), mApplication(application) {}
    ~MonitorPlayerClient() override;

    void PlayStarted() override;
    void FramePlayed(int32_t frame) override { monitor.ShowFrame(frame); }
    void PlayStopped() override;
    void CurrentFrameChanged(int32_t frame) override { monitor.ShowFrame(frame); }
    uint32_t CacheRangeStarted(uint32_t count, const int32_t* frames) override;
    void FrameCached(int32_t frame) override { monitor.FrameCached(frame); }
    void CacheFinished() override { monitor.CacheFinished(); }
    void CacheCleared() override { monitor.CacheCleared(); }
    bool ShowOnMonitor(int32_t frame) override { return monitor.NeedsFrame(frame); }

    MonitorOutput monitor;

private:
    LApplication* mApplication;
};
