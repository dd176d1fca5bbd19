// Conversions between floats and the plug-in interface's integers, as the x86 conversion gives
// them: truncation toward zero, and the least int32 for anything outside the int32 range.
#pragma once
#include <cmath>
#include <cstdint>

inline int32_t TruncToInt32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT32_MIN;
    return int32_t(value);
}

// 16.16 percent of a size to 16.16 pixels, in single precision.
inline int32_t ScalePercentToPixels(int32_t percentFixed, int32_t size)
{
    float fraction = float(percentFixed) / 65536.0f;
    fraction = fraction * 0.01f;
    float pixels = float(size) * fraction;
    pixels = pixels * 65536.0f;
    return TruncToInt32(pixels);
}
