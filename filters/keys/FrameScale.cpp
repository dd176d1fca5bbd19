/*
 * Divides the frame image's width by the host's full frame width.
 */
#include "filters/keys/FrameScale.h"

#include "base/Host.h"
#include "imaging/PixWorld.h"

float FrameScale(Host* host)
{
    const PixWorld* frame = host->GetFrameWorld();
    const float frameWidth = float(int16_t(frame->bounds.right - frame->bounds.left));
    const float fullWidth = host->GetFrameWidth();
    // The negated comparisons also catch a NaN width.
    if (!(fullWidth >= 1.0f) || !(fullWidth < 1.0e9f))
        return 1.0f;
    return frameWidth / fullWidth;
}
