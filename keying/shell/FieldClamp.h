// Limits for fields read from settings files and host records: a value outside its range (or
// not a number at all) must not reach a table index or a division.
#pragma once
#include <cmath>
#include <cstdint>

namespace keying {

inline void ClampField(float& field, float low, float high, float fallback)
{
    if (!std::isfinite(field))
        field = fallback;
    else if (field < low)
        field = low;
    else if (field > high)
        field = high;
}

inline void ClampField(int16_t& field, int16_t low, int16_t high)
{
    if (field < low)
        field = low;
    else if (field > high)
        field = high;
}

}  // namespace keying
