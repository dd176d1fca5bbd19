// The achieved playback rate shown in the tool window: the mean over each run of 15 played frames,
// from millisecond ticks. Between updates the shown value stays.
#pragma once
#include <cstdint>

class FrameRateCounter {
public:
    void Start(uint32_t now);
    // Counts one frame; true with the new rate in rate when a run of 15 frames closes.
    bool FramePlayed(uint32_t now, float& rate);

    uint64_t startTick = 0;
    int32_t frameCount = 0;
};
