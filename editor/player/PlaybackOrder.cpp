#include "editor/player/PlaybackOrder.h"

int32_t PlaybackStartPosition(int32_t currentFrame, int32_t lastFrame)
{
    // The host never has fewer than one frame; guard anyway so a bad count cannot divide by 0.
    return lastFrame > 0 ? currentFrame % lastFrame : 0;
}

PlaybackStep NextPlaybackStep(int32_t position, int32_t direction, int32_t lastFrame, uint8_t mode)
{
    PlaybackStep step{position, direction, false};
    if (position < lastFrame) {
        if (position == 0 && direction < 0)
            step.direction = 1;
        step.position = position + step.direction;
        return step;
    }
    switch (mode) {
    case 0:
        step.stop = true;
        break;
    case 1:
        step.direction = -direction;
        step.position = lastFrame + step.direction;
        break;
    case 2:
        step.position = 0;
        break;
    default:
        break;
    }
    return step;
}
