// A view that takes part in preview playback. Clients register with the one player of a running
// editor when they are built and leave it when they are destroyed; the player calls them in
// registration order. The fourteen operations keep this order: other windows rely on it.
#pragma once
#include <cstdint>

class CPlayerClient {
public:
    // Registers with the current player, when there is one.
    CPlayerClient();
    CPlayerClient(const CPlayerClient&) = delete;
    CPlayerClient& operator=(const CPlayerClient&) = delete;

    // 1: asks the current player to start or stop normal playback.
    virtual void TogglePlayback();
    // 2-4: normal playback. PlayStarted reaches a client with the first frame it is shown;
    // PlayStopped reaches every client, started or not.
    virtual void PlayStarted() = 0;
    virtual void FramePlayed(int32_t frame) = 0;
    virtual void PlayStopped() = 0;
    // 5: the current frame was rendered again after a change; show it.
    virtual void CurrentFrameChanged(int32_t frame);
    // 6: asks the current player to run a RAM preview into this client's cache.
    virtual void StartRamPreview();
    // 7: a RAM preview begins over these frames; answers how many the client can hold.
    virtual uint32_t CacheRangeStarted(uint32_t count, const int32_t* frames);
    // 8: while caching, store the frame just rendered; while playing cached, show it.
    virtual void FrameCached(int32_t frame);
    // 9: the RAM preview ended (also when the client refused to cache).
    virtual void CacheFinished();
    // 10: makes this client the one that hears cache progress.
    virtual void SetPlayerOption();
    // 11-12: cache progress, for the progress client only; (0, 0) ends it.
    virtual void CacheProgressRange(int32_t first, int32_t last);
    virtual void CacheProgressAt(int32_t frame);
    // 13: the document changed; cached frames are no longer valid.
    virtual void CacheCleared();
    // 14: whether this client needs a fresh render of the frame.
    virtual bool ShowOnMonitor(int32_t frame);

    // Unregisters when a player still exists. Declared after the fourteen so they keep their
    // places at the front of the table.
    virtual ~CPlayerClient();

    // Set while the client has been told that normal playback started.
    bool started = false;
};
