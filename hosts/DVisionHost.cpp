/*
 * Converts between a host that counts fields and an engine that counts frames. The constructors
 * keep the host's frame and count in the saved members and then adjust the working ones; the
 * overrides draw on both sets, doubling or substituting values around the base class's calls and
 * putting the working count back afterwards.
 */
#include "hosts/DVisionHost.h"

#include <cmath>

DVisionHost::DVisionHost(int16_t sel, PrEffectRecord** record) : PremierePlusHost(sel, record, kHostKind, kStringBase)
{
    AdjustForFields();
}

DVisionHost::DVisionHost(int16_t sel, PrFilterRecord** record) : PremierePlusHost(sel, record, kHostKind, kStringBase)
{
    AdjustForFields();
}

DVisionHost::~DVisionHost() = default;

void DVisionHost::AdjustForFields()
{
    savedCurrentFrame = currentFrame;
    savedFrameCount = frameCount;
    if (IsSetupCall()) {
        // Field 31 of 60 becomes frame 15 of 30.
        StoreDuration(savedFrameCount / 2);
        SetCurrentFrameClamped(savedCurrentFrame / 2);
    } else if (IsRenderCall() && IsFieldRendering()) {
        // A whole 4:3 frame is not one field, whatever the flags say.
        PixWorld output;
        GetOutputFrame(output);
        // A 720 x 540 output gives 180 on both sides and loses its field flags; one field of it,
        // 720 x 270, gives 90 against 180 and keeps them.
        if (output.HasPixels() && output.Height() / 3 == output.Width() / 4)
            recordFlags = int16_t(recordFlags & ~(prFlagField1 | prFlagField2));
    }
}

bool DVisionHost::SetDuration(int32_t frames)
{
    // Past this test the saved count is 32767, so the division below never meets a zero.
    if (!IsRenderCall() || savedFrameCount != kOpenLength)
        return false;
    // Half away from zero; the product is exact in double.
    const double position = double(frames) * double(savedCurrentFrame) / double(savedFrameCount);
    StoreDuration(frames);
    SetCurrentFrameClamped(int32_t(std::round(position)));
    return true;
}

void DVisionHost::FetchFrameAt(int32_t frame, int16_t source, PixWorld& out)
{
    if (IsSetupCall()) {
        frameCount *= 2;
        PremierePlusHost::FetchFrameAt(frame * 2, source, out);
        frameCount /= 2;
    } else if (IsRenderCall()) {
        // In a render the frame argument is ignored: the saved frame is fetched under the host's
        // own count. Calls of other kinds leave out untouched.
        const int32_t count = frameCount;
        frameCount = savedFrameCount;
        PremierePlusHost::FetchFrameAt(savedCurrentFrame, source, out);
        frameCount = count;
    }
}

bool DVisionHost::ReverseFieldOrder()
{
    return (recordFlags & prFlagField2) == 0;
}

bool DVisionHost::SetTimeCursor(int32_t frame)
{
    frameCount *= 2;
    const bool moved = PremierePlusHost::SetTimeCursor(frame * 2);
    frameCount /= 2;
    return moved;
}

bool DVisionHost::GetTimeCursor(int32_t* frame)
{
    const bool read = PremierePlusHost::GetTimeCursor(frame);
    // An odd field falls to the frame it belongs to: 21 gives 10.
    if (read && frame != nullptr)
        *frame /= 2;
    return read;
}

int32_t DVisionHost::CallFrameCallback(int32_t frame, int16_t source, PrFrameBufferHandle* buffer, PrRect* area)
{
    return effectFrameProc(frame, source, buffer, area, privateData);
}

int32_t DVisionHost::CallFrameCallback2(int32_t frame, PrFrameBufferHandle* buffer, PrRect* area)
{
    return filterFrameProc(frame, buffer, area, privateData);
}
