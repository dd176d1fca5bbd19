// Small integer helpers of the particle effects: conversions and divisions with the results the
// x86 arithmetic gives (so a render never traps or overflows into undefined behaviour), the
// wrapped 8.8-degree angle and the lookups of the shared sine and arcsine tables.
#pragma once
#include <cstdint>

namespace particle_math {

// Conversion toward zero; a value outside the signed 32-bit range, or NaN, gives -2147483648,
// which the particle motion relies on for axes without travel.
inline int32_t TruncToInt32(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT32_MIN;
    return int32_t(v);
}

// a + b and a - b modulo 2^32, as the fixed-point positions add.
inline int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t WrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }

// Integer division toward zero; a divisor of 0 gives 0, and INT32_MIN / -1 wraps.
inline int32_t SafeDivide(int32_t a, int32_t b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return WrapSub(0, a);
    return a / b;
}

// For m > 0: a brought into 0 .. m - 1.
inline int32_t WrapModulo(int32_t a, int32_t m)
{
    const int32_t r = a % m;
    return r < 0 ? r + m : r;
}

// 360 degrees in 8.8 fixed point, and a quarter turn.
constexpr int32_t kFullTurn88 = 92160;
constexpr int32_t kQuarterTurn88 = 23040;

// The sine table (16.16 at whole degrees, 0..361) at an angle in 8.8 degrees, 0 .. 92159:
// t[i] + ((t[i + 1] - t[i]) x f) / 256, the division truncating toward zero.
inline int32_t SineAt88(const int32_t* table, int32_t angle88)
{
    const int32_t i = angle88 >> 8;
    const int32_t f = angle88 & 255;
    return table[i] + ((table[i + 1] - table[i]) * f) / 256;
}

// The arcsine table in 16.16 degrees (514 entries over -1 .. 1) at a 16.16 ratio u in
// -65536 .. 65536, interpolated on the low 8 bits.
inline int32_t ArcSinDegreesAt(const int32_t* table, int32_t u)
{
    const int32_t k = (u + 65536) >> 8;
    return table[k] + (((table[k + 1] - table[k]) * (u & 255)) >> 8);
}

}  // namespace particle_math
