// The order of normal playback: one step per idle tick, decided from the position alone so that
// the sequence does not depend on how fast frames render.
#pragma once
#include <cstdint>

struct PlaybackStep {
    int32_t position;
    int32_t direction;
    bool stop;  // a play-once run has passed its last frame
};

// Where playback starts counting from: the current frame modulo the last frame number, so a start
// at the last frame goes on from the beginning.
int32_t PlaybackStartPosition(int32_t currentFrame, int32_t lastFrame);

// The step after position, frames running from 0 to lastFrame inclusive; mode as the play mode
// preference (0 once, 1 ping-pong, 2 loop; another value holds the position at the end).
PlaybackStep NextPlaybackStep(int32_t position, int32_t direction, int32_t lastFrame, uint8_t mode);
