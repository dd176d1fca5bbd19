/*
 * Converts between frames, fractions of the effect and pixel positions on the timeline, and works
 * out the scales that zooming may use. Each conversion asks the host for the duration afresh,
 * while the timeline width is stored and follows a new duration only when SetPixelsPerFrame runs
 * again. The fraction conversions go through whole frames, so their results snap to frames.
 */
#include "editor/curves/CTickCounter.h"
#include "base/Host.h"
#include "editor/document/RenderTree.h"
#include "port/LException.h"
#include <cmath>

namespace {

// Halves go away from zero.
int32_t NearestInt(float value)
{
    // The cast cuts towards zero, so the half takes the value's own sign: -2.7 becomes -3.2 and
    // then -3.
    return value > 0.0f ? int32_t(value + 0.5f) : int32_t(value - 0.5f);
}

}  // namespace

CTickCounter::CTickCounter(RenderTree* document, float pixelsPerFrame)
    : RenderTreeDependent(document), mPixelsPerFrame(pixelsPerFrame), mTimelineWidth(0.0f)
{
    mTimelineWidth = float(GetDuration()) * mPixelsPerFrame;
}

CTickCounter::~CTickCounter() = default;

void CTickCounter::ListenToMessage(MessageT, void*) {}

int32_t CTickCounter::GetDuration() const
{
    // The host keeps at least 1; a bad count must not divide by zero here.
    const int32_t frames = GetHost()->GetFrameCount();
    return frames < 1 ? 1 : frames;
}

void CTickCounter::SetPixelsPerFrame(float pixelsPerFrame)
{
    mPixelsPerFrame = pixelsPerFrame;
    mTimelineWidth = float(GetDuration()) * mPixelsPerFrame;
}

int32_t CTickCounter::GetTimelineExtent() const
{
    return int32_t(mTimelineWidth) + 2 * kMargin;
}

int16_t CTickCounter::FrameToPosition(uint32_t frame) const
{
    const uint32_t duration = uint32_t(GetDuration());
    if (frame >= duration)
        frame = duration;
    const int32_t n = NearestInt(float(frame) * mPixelsPerFrame);
    // Fits 16 bits while the width keeps to kMaxTimelineWidth: the last frame then lies at 16368 +
    // 8 = 16376 at most.
    return int16_t(uint16_t(uint32_t(n + kMargin)));
}

int16_t CTickCounter::FractionToPosition(float fraction) const
{
    const int32_t frame = NearestInt(float(GetDuration()) * fraction);
    return FrameToPosition(uint32_t(frame));
}

int32_t CTickCounter::PositionToFrame(int32_t x) const
{
    float q = float(x - kMargin);
    if (q < 0.0f)
        q = 0.0f;
    // At 4 pixels per frame, x = 19 gives q = 11, n = 2 and remainder 3, hence frame 3. At x = 18
    // the remainder is exactly half, 2, and frame 2 stays.
    int32_t n = int32_t(q / mPixelsPerFrame);
    const float remainder = q - float(n) * mPixelsPerFrame;
    if (remainder > mPixelsPerFrame * 0.5f)
        ++n;
    const int32_t duration = GetDuration();
    if (n >= duration)
        n = duration;
    return n;
}

float CTickCounter::PositionToFraction(int32_t x) const
{
    return float(PositionToFrame(x)) / float(GetDuration());
}

float CTickCounter::GetMaxPixelsPerFrame() const
{
    const int32_t duration = GetDuration();
    // Ten frames get 300 / 10 = 30 pixels each; from 19 frames on, 19 * 16 = 304 passes 300 and 16
    // applies.
    float scale = duration * 16 > 300 ? 16.0f : 300.0f / float(duration);
    // Zooming in must keep positions and the column width within 16 bits.
    float cap = float(kMaxTimelineWidth) / float(duration);
    // The division may round up, so the cap steps down until the product fits.
    while (float(duration) * cap > float(kMaxTimelineWidth))
        cap = std::nextafter(cap, 0.0f);
    return scale < cap ? scale : cap;
}

float CTickCounter::GetFitPixelsPerFrame(int32_t width) const
{
    return float(uint32_t(width) - uint32_t(2 * kMargin)) / float(GetDuration());
}

float CTickCounter::PixelsPerFrameForCommand(int32_t command, float frameRate)
{
    // Positive: the scale itself; negative c: -1/c of a frame per pixel at 30 frames per second.
    static const int8_t kCodes[] = {16, 8, 4, 2, 1, -2, -4, -8, -40};
    if (command < 3400 || command > 3408)
        throw LException(command);
    const int8_t code = kCodes[command - 3400];
    if (code > 0)
        return float(code);
    // Code -4 gives 0.25 pixels per frame at 30 frames per second and 0.5 at 15, so a pixel spans
    // the same time at either rate.
    return -1.0f / float(code) * (30.0f / frameRate);
}

void CTickCounter::SetCurrentFrame(int32_t frame, bool moveHostCursor)
{
    mDocument->SetCurrentFrame(frame, moveHostCursor);
}

int32_t CTickCounter::GetPreviousFrame() const
{
    return int32_t(mDocument->GetPreviousFrame());
}
