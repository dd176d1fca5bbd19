// What the player reports to the window that shows its readings (the tool window, which lies above
// the player): the time of each render, and the frames of a RAM preview as they play.
#pragma once
#include <cstdint>

class PlayerReadout {
public:
    virtual void ShowRenderTime(int32_t milliseconds) = 0;
    virtual void PlayStarted() = 0;
    virtual void FramePlayed(int32_t frame) = 0;
    virtual void PlayStopped() = 0;

protected:
    ~PlayerReadout() = default;
};
