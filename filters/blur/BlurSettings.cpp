/*
 * Turns blur parameter values into standard deviations and whole numbers.
 */
#include "filters/blur/BlurFilters.h"

#include <cmath>

float BlurSigma(float value, float factor, int32_t width)
{
    const float q = value * factor;
    // A negative strength (only a damaged record holds one) blurs nothing.
    if (!(q > 0.0f))
        return 0.0f;
    const float k = float(std::pow(double(q), double(1.2f)) + double(q) * 2.0);
    const float scale = float(width) * 0.00078125f;
    return scale * k;
}

int32_t RoundHalfAway(float value)
{
    // Negated so that NaN lands here too and gives 0; larger values could overflow the cast below.
    if (!(std::fabs(value) < 2.0e9f))
        return value > 0.0f ? 2000000000 : (value < 0.0f ? -2000000000 : 0);
    return int32_t(value > 0.0f ? value + 0.5f : value - 0.5f);
}
