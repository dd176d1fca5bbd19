// Small fixed-point routines shared by the spot light, the sweep light and the displacement maps:
// an integer distance from a squared distance, an arc tangent and a sine in 24.8 degrees, a fixed
// multiply that falls back to floating point for large values, a table lookup with an index
// origin, and the luminance by which a pattern image modulates a light.
#pragma once
#include "imaging/SineTable.h"

#include <cmath>
#include <cstdint>

// floor(sqrt(q)) << 6: with q a squared distance in 1/16-pixel units (16 x pixels^2), the distance
// in 24.8.
inline int32_t FixedDistance(uint32_t q)
{
    // A correctly rounded double root of an integer below 2^32 never reaches the next integer
    // early, so its truncation is the exact integer root.
    return int32_t(uint32_t(std::sqrt(double(q)))) << 6;
}

// The angle of the vector (x, y) in 24.8 degrees, -180 .. 180 inclusive, growing from +x towards
// +y; 0 for (0, 0). Reads gArcTanDegrees8, which the caller has built.
int32_t FixedAtan2Degrees8(int32_t y, int32_t x);

// The 16.16 sine of an angle in 24.8 degrees (any angle), interpolated between whole degrees of
// gSineTable with a division by 256 that truncates towards zero. The caller has built the table.
inline int32_t SineDegrees8(int32_t angle)
{
    int32_t a = angle % 92160;
    if (a < 0)
        a += 92160;
    const int32_t* t = gSineTable.value;
    const int32_t i = a >> 8;
    return t[i] + (t[i + 1] - t[i]) * (a & 255) / 256;
}

inline int32_t CosineDegrees8(int32_t angle)
{
    return SineDegrees8(angle % 92160 + 23040);
}

// p * w / 65536: in integers with 4 bits of w dropped while |p| < 2^19, in floating point beyond.
inline int32_t FixedMultiply(int32_t p, int32_t w)
{
    if (p > -524288 && p < 524288)
        return int32_t((int64_t(p) * (w >> 4)) >> 12);
    const double v = double(p) / 65536.0 * double(w);
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return int32_t(v);
}

// items read at the 24.8 coordinate p less the table's origin, interpolated in 1/256 steps with
// arithmetic shifts. The caller keeps p - origin within the table.
inline int32_t LookupWithOrigin(const int32_t* items, int32_t origin, int32_t p)
{
    const int32_t q = p - origin;
    const int32_t i = q >> 8;
    return items[i] + (((items[i + 1] - items[i]) * (q & 255)) >> 8);
}

// 150 G + 77 R + 29 B of a B, G, R, A pixel, 0 .. 65280, scaled by the alpha below 255 (256/255
// by the multiply with 32897 and the shift by 15).
inline uint32_t PatternLuminance(uint32_t pixel)
{
    const uint32_t b = pixel & 255u;
    const uint32_t g = (pixel >> 8) & 255u;
    const uint32_t r = (pixel >> 16) & 255u;
    const uint32_t a = pixel >> 24;
    uint32_t l = 150u * g + 77u * r + 29u * b;
    if (a < 255u)
        l = (((l * a) >> 8) * 32897u) >> 15;
    return l;
}
