// The timeline's time scale: pixels per frame, with frame 0 at pixel 8 of every time-side view's
// image and the image ending 8 pixels after the last frame (frame D, the duration). Frames are
// clamped to 0 ... D. One per timeline window, owned by the window; views keep plain pointers.
#pragma once
#include "editor/document/RenderTreeDependent.h"
#include "framework/LBroadcaster.h"
#include <cstdint>

class CTickCounter : public LListener, public RenderTreeDependent {
public:
    // Positions and widths are 16-bit: the time image never grows past this many pixels.
    static constexpr int32_t kMaxTimelineWidth = 16368;
    static constexpr int32_t kMargin = 8;

    // A null document throws 'nilP'.
    CTickCounter(RenderTree* document, float pixelsPerFrame);
    ~CTickCounter() override;

    void ListenToMessage(MessageT message, void* parameter) override;

    void SetPixelsPerFrame(float pixelsPerFrame);
    float GetPixelsPerFrame() const { return mPixelsPerFrame; }
    // D x p as of the last SetPixelsPerFrame.
    float GetTimelineWidth() const { return mTimelineWidth; }
    // The whole time image: the width truncated, plus both margins.
    int32_t GetTimelineExtent() const;
    static float TimelineLeftMargin() { return float(kMargin); }

    int16_t FrameToPosition(uint32_t frame) const;
    int16_t FractionToPosition(float fraction) const;
    int32_t PositionToFrame(int32_t x) const;
    float PositionToFraction(int32_t x) const;

    // The largest scale the zoom controls offer: 16, or 300 / D for effects of 18 frames or less,
    // never more than keeps the timeline within kMaxTimelineWidth.
    float GetMaxPixelsPerFrame() const;
    // The scale at which the whole duration, margins included, fills a view of that width.
    float GetFitPixelsPerFrame(int32_t width) const;

    // The scale of a command of the resolution menu (3400 "1 Frame" ... 3408 "10 Seconds") at a
    // frame rate; any other command throws LException carrying the command number.
    static float PixelsPerFrameForCommand(int32_t command, float frameRate);

    // Through the document, which broadcasts 15 when the frame changed.
    void SetCurrentFrame(int32_t frame, bool moveHostCursor) override;
    // The current frame before the latest change, to erase the old marks.
    int32_t GetPreviousFrame() const;

    // The duration D read from the host (at least 1).
    int32_t GetDuration() const;

private:
    float mPixelsPerFrame;
    float mTimelineWidth;
};
