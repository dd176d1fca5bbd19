// Small fixed-point routines of the distortions, lights and mappings: a modulo for negative
// numbers, an arc tangent of two coordinates in 16.16 degrees, a scaling by a 12-bit weight, the
// per-degree table readers and saturating float conversions.
#pragma once
#include <cstdint>

// a reduced into 0 .. m - 1 (m > 0), also for negative a.
inline int32_t WrapModulo(int32_t a, int32_t m)
{
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
}

// The angle of the vector (x, y) in 16.16 degrees, (-180, 180], growing from +x towards +y; 0 for
// (0, 0). Any common scale. Reads gArcTanDegrees16, which the caller has built.
int32_t FixedAtan2(int32_t y, int32_t x);

// p / q in 16.16 for 0 <= p <= q, q > 0, by the fixed-point divide's bands (each kept in 32 bits).
int32_t FixedRatio(int32_t p, int32_t q);

// *value = *value * w / 4096 for a non-negative value and a weight 0..4096, 4 bits dropped from
// 1024 on and float from 16384 on.
void ScaleByWeight(int32_t* value, int32_t w);

// A per-degree table (16.16 or any entries, 362 of them) read at d in 24.8 degrees, 0 .. 360 * 256,
// with 1/256-degree interpolation by arithmetic shift.
inline int32_t InterpolateDegrees(const int32_t* t, int32_t d)
{
    const int32_t i = d >> 8;
    return t[i] + (((t[i + 1] - t[i]) * (d & 255)) >> 8);
}

// Truncation towards zero that saturates instead of overflowing; NaN gives 0.
inline int32_t SaturatingTrunc(double v)
{
    if (v != v)
        return 0;
    if (v <= -2147483648.0)
        return INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int32_t(v);
}

// 24.8 of a pixel value, truncated, saturating.
inline int32_t To24(double pixels)
{
    return SaturatingTrunc(pixels * 256.0);
}

// Integer division by a divisor fixed for a whole render, truncating towards zero like `/`: one
// floating-point multiply and a correction by the remainder instead of a division per pixel.
// Exact for |numerator| below 2^50.
class TruncatingDivider {
public:
    explicit TruncatingDivider(int32_t divisor = 1) { Set(divisor); }
    void Set(int32_t divisor)
    {
        mDivisor = divisor > 0 ? divisor : 1;
        mInverse = 1.0 / double(mDivisor);
    }
    int64_t Divide(int64_t n) const
    {
        int64_t q = int64_t(double(n) * mInverse);
        const int64_t r = n - q * mDivisor;
        if (n >= 0) {
            if (r < 0)
                --q;
            else if (r >= mDivisor)
                ++q;
        } else {
            if (r > 0)
                ++q;
            else if (r <= -mDivisor)
                --q;
        }
        return q;
    }

private:
    int64_t mDivisor;
    double mInverse;
};
