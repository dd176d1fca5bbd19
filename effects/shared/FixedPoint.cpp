/*
 * Integer helpers for ratios, angles and weights. FixedAtan2 folds each quadrant onto a ratio of
 * the smaller magnitude to the larger, looks that up by table and adds or subtracts 90 or 180
 * degrees.
 */
#include "effects/shared/FixedPoint.h"

#include "imaging/LookupTables.h"

namespace {

const int32_t kDeg90 = 5898240;
const int32_t kDeg180 = 11796480;

inline int32_t Ratio(int32_t p, int32_t q)
{
    // Expects 0 <= p <= q and q above 0. Larger q means a smaller shift, so p stays below 2^30
    // after it; the divisor is rounded up so the ratio cannot pass 1. 20000 / 40000 becomes
    // 327680000 / 10000 = 32768.
    if (q < 16384)
        return (p << 16) / q;
    if (q < 65536)
        return (p << 14) / ((q + 3) >> 2);
    if (q < 262144)
        return (p << 12) / ((q + 15) >> 4);
    return int32_t(double(p) * 65536.0 / double(q));
}

// atan of a 16.16 ratio 0..1 in 16.16 degrees.
inline int32_t A(int32_t t)
{
    const int32_t* table = gArcTanDegrees16.items;
    // The upper bits pick the entry, the low 8 interpolate: 384 lies halfway between entries 1 and
    // 2.
    const int32_t i = t >> 8;
    return table[i] + (((table[i + 1] - table[i]) * (t & 255)) >> 8);
}

}  // namespace

int32_t FixedRatio(int32_t p, int32_t q)
{
    return Ratio(p, q);
}

int32_t FixedAtan2(int32_t y, int32_t x)
{
    // Magnitudes as unsigned halves so that INT32_MIN cannot overflow; the ratio is formed on them.
    if (y >= 0) {
        if (x >= 0) {
            if (y > x)
                return kDeg90 - A(Ratio(x, y));
            // Adding 1 avoids dividing by zero when both inputs are 0.
            return A(Ratio(y, x == INT32_MAX ? x : x + 1));
        }
        const int32_t ax = x == INT32_MIN ? INT32_MAX : -x;
        if (y > ax)
            return kDeg90 + A(Ratio(ax, y));
        return kDeg180 - A(Ratio(y, ax == INT32_MAX ? ax : ax + 1));
    }
    const int32_t ay = y == INT32_MIN ? INT32_MAX : -y;
    if (x >= 0) {
        if (ay > x)
            return -kDeg90 + A(Ratio(x, ay));
        return -A(Ratio(ay, x == INT32_MAX ? x : x + 1));
    }
    const int32_t ax = x == INT32_MIN ? INT32_MAX : -x;
    if (ay > ax)
        return -kDeg90 - A(Ratio(ax, ay));
    return A(Ratio(ay, ax == INT32_MAX ? ax : ax + 1)) - kDeg180;
}

void ScaleByWeight(int32_t* value, int32_t w)
{
    const int32_t v = *value;
    // Clearing the sign bit turns -5 into 2147483643, so such negatives take the floating-point
    // branch.
    const uint32_t magnitude = uint32_t(v) & 0x7FFFFFFFu;
    if (magnitude < 1024u)
        *value = (v * w) >> 12;
    else if (magnitude < 16384u)
        *value = ((v >> 4) * w) >> 8;
    else
        *value = SaturatingTrunc(double(float(double(w) * double(v) * (1.0 / 4096.0))));
}
