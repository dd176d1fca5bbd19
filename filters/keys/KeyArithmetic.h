// Conversions the key, noise and posterize renders share. A parameter read from a damaged or
// hand-made settings block may lie far outside its range or be NaN: these never overflow.
#pragma once
#include <cstdint>

// Toward zero; NaN gives 0 and values beyond the 32-bit range saturate.
inline int32_t TruncSaturated(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(v);
}

// Toward zero into an int16 edge of a rectangle.
inline int16_t TruncToInt16(double v)
{
    const int32_t t = TruncSaturated(v);
    return int16_t(t > 32767 ? 32767 : (t < -32768 ? -32768 : t));
}

// Limits v to lo .. hi; NaN gives lo.
inline float ClampFloat(float v, float lo, float hi)
{
    if (!(v >= lo))
        return lo;
    return v > hi ? hi : v;
}

// Toward zero, then 0 .. 255.
inline uint8_t TruncToByte(double v)
{
    const int32_t t = TruncSaturated(v);
    return uint8_t(t < 0 ? 0 : (t > 255 ? 255 : t));
}
