// The editor's output to the host's external video monitor: the current frame whenever it changes,
// and during a RAM preview a cache of ready images so that cached playback only hands them over.
#pragma once
#include "editor/player/PixFrame.h"
#include <cstdint>
#include <memory>
#include <vector>

class EditorHost;
class PixWorld;

class MonitorOutput {
public:
    enum : int32_t { kPlayingSleepTicks = 2 };

    explicit MonitorOutput(EditorHost& host) : host(host) {}

    // The idle timer runs every 2 ticks while playing; these give the sleep time to set.
    int32_t PlayStarted(int32_t currentSleepTicks);
    int32_t PlayStopped() const { return savedSleepTicks; }

    // The current or played frame: from the cache when it holds it, else the host's frame image.
    void ShowFrame(int32_t frame);
    // Whether the player must render frame for the monitor.
    bool NeedsFrame(int32_t frame) const;
    // Keeps the cached images of frames still wanted, at the front; the rest start free.
    uint32_t CacheRangeStarted(uint32_t count, const int32_t* frames);
    void FrameCached(int32_t frame);
    void CacheFinished() { caching = false; }
    void CacheCleared() { cache.clear(); }
    // Sends an image, row-reversed when its row order is not the monitor's.
    void ShowWorld(PixWorld& image);

    size_t CacheCount() const { return cache.size(); }
    const PixFrame* CacheAt(size_t i) const { return cache[i].get(); }
    bool IsCaching() const { return caching; }

private:
    PixFrame* Cached(int32_t frame) const;
    // Memory row i of source into memory row height - 1 - i of destination.
    static void CopyRowsReversed(const PixWorld& source, PixWorld& destination);

    EditorHost& host;
    int32_t savedSleepTicks = 0;
    bool caching = false;
    std::vector<std::unique_ptr<PixFrame>> cache;
};
