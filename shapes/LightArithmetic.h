// Conversions shared by the lights and the cylinder shading: NaN counts as 0 and values far
// outside the parameter ranges saturate instead of wrapping.
#pragma once
#include <cstdint>

// A scaled percent to an 8.8 coefficient (100 % x 2.565 gives 256), truncated.
inline int32_t PercentToCoefficient(double scaled)
{
    if (!(scaled == scaled))
        return 0;
    if (scaled >= 32767.0)
        return 32767;
    if (scaled <= -32768.0)
        return -32768;
    return int16_t(scaled);
}

// Truncation toward zero that cannot overflow.
inline int32_t TruncateSafely(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(value);
}
