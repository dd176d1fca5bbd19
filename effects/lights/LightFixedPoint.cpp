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
    if (y >= 0) {
        if (x >= 0)
            return ay > ax ? kDeg90 - T(FixedRatio(ax, ay)) : T(FixedRatio(ay, PlusOne(ax)));
        return ay > ax ? kDeg90 + T(FixedRatio(ax, ay)) : kDeg180 - T(FixedRatio(ay, PlusOne(ax)));
    }
    if (x >= 0)
        return ay > ax ? T(FixedRatio(ax, ay)) - kDeg90 : -T(FixedRatio(ay, PlusOne(ax)));
    return ay > ax ? -kDeg90 - T(FixedRatio(ax, ay)) : T(FixedRatio(ay, PlusOne(ax))) - kDeg180;
}
