// The millisecond clock of cached playback: which frame of a run is due now. Frames the renderer
// cannot show in time are skipped, never delayed, because the frame is picked from the clock.
#pragma once
#include <cstdint>

class CPlayerTimer {
public:
    enum : uint8_t { kPlayOnce = 0, kPingPong = 1, kLoop = 2 };

    // The tick source; tests swap it for a clock they move by hand.
    using TickSource = uint32_t (*)();
    static TickSource tickSource;

    CPlayerTimer() = default;

    virtual void Start(uint32_t count, int32_t first, float rate, uint8_t mode);
    virtual void Stop();
    // The frame due now, or -1 when not running or when a play-once run is over.
    virtual int32_t CurrentFrame() const;
    virtual ~CPlayerTimer() = default;

    uint32_t frameCount = 0;
    int32_t firstFrame = 0;
    uint64_t startTick = 0;
    float rate = 0.0f;
    uint8_t mode = kLoop;
    bool running = false;
};
