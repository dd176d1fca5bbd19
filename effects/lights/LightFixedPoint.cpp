#include "effects/lights/LightFixedPoint.h"

#include "effects/shared/FixedPoint.h"
#include "imaging/LookupTables.h"

namespace {

const int32_t kDeg90 = 23040;
const int32_t kDeg180 = 46080;

// atan of a 16.16 ratio 0..1 in 24.8 degrees.
inline int32_t T(int32_t r)
{
    const int32_t* table = gArcTanDegrees8.items;
    const int32_t i = r >> 8;
    return table[i] + (((table[i + 1] - table[i]) * (r & 255)) >> 8);
}

// |v| without overflow for INT32_MIN (one less is close enough for a ratio).
inline int32_t Magnitude(int32_t v)
{
    return v >= 0 ? v : (v == INT32_MIN ? INT32_MAX : -v);
}

// The + 1 under the larger magnitude when the smaller is the numerator, kept in range.
inline int32_t PlusOne(int32_t v)
{
    return v == INT32_MAX ? v : v + 1;
}

}  // namespace

int32_t FixedAtan2Degrees8(int32_t y, int32_t x)
{
    const int32_t ay = Magnitude(y);
    const int32_t ax = Magnitude(x);
    const bool yLarger = ay > ax;
    return ArcTanFromRatio(yLarger ? FixedRatio(ax, ay) : FixedRatio(ay, PlusOne(ax)), y >= 0, x >= 0, yLarger);
}

int32_t ArcTanFromRatio(int32_t ratio, bool yNonNegative, bool xNonNegative, bool yLarger)
{
    const int32_t t = T(ratio);
    if (yNonNegative) {
        if (xNonNegative)
            return yLarger ? kDeg90 - t : t;
        return yLarger ? kDeg90 + t : kDeg180 - t;
    }
    if (xNonNegative)
        return yLarger ? t - kDeg90 : -t;
    return yLarger ? -kDeg90 - t : t - kDeg180;
}
