#include "engine/ToneCurve.h"

namespace {

uint8_t ClampLevel(float x)
{
    if (!(x > 0.0f))  // also NaN, which g = 101 gives at input 128
        return 0;
    if (x >= 255.0f)
        return 255;
    return uint8_t(x);
}

}  // namespace

void BuildToneCurve(uint8_t (&table)[256], float g, float c, float lo, float hi)
{
    const float k = (101.0f + g) / (101.0f - g);
    const float s = (c <= 0.0f || c == 100.0f) ? (100.0f + c) * 0.01f : 100.0f / (100.0f - c);
    // The evaluation order is part of the result: each step rounds to single precision.
    auto level = [&](float x) { return ClampLevel((hi - lo) * k * x / 255.0f + lo + 0.5f); };
    for (int i = 0; i < 128; ++i) {
        if (c == 100.0f) {
            table[i] = ClampLevel(lo);
            table[255 - i] = ClampLevel(hi);
        } else {
            table[i] = level(128.0f - float(128 - i) * s);
            table[255 - i] = level(float(127 - i) * s + 128.0f);
        }
    }
}
