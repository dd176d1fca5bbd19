/*
 * Turns filter dials into frame values, with a non-finite time shift dropped so that the phase
 * stays usable.
 */
#include "effects/distortion/DistortionFilterGlue.h"

#include "effects/shared/FixedPoint.h"

#include <cmath>

float WavePhase(float phaseDial, float speed, int32_t frame, float rate)
{
    const float s = speed * 0.1f;
    float t = 0.0f;
    if (rate > 0.0f && std::isfinite(rate))
        t = float(double(frame) * double(s) * 360.0 / double(rate));
    if (!std::isfinite(t))
        t = 0.0f;
    return -phaseDial - t;
}

float StretchFactor(float stretch)
{
    // The branches are reciprocal and meet at 1: 10 gives 2, -10 gives 1/2.
    if (stretch >= 0.0f)
        return 1.0f + stretch * 0.1f;
    return 1.0f / (1.0f - stretch * 0.1f);
}

int32_t LightLevel(float level)
{
    return SaturatingTrunc(double(level) * 2.56);
}
