// The scalar end of a cylinder point's light, after the lanes: the truncations and the specular
// curve read, as ShadingModel::ShadePoint does them.
#pragma once
#include "effects/lights/RowShading.h"
#include "shapes/LightArithmetic.h"
#include "shapes/ShadingModel.h"

#include <cstdint>

inline LightCell FinishCylinderLight(const ShadingModel& m, double d, double diffuse, double cosine, double e,
                                     bool specular)
{
    // Turned away from the light (or a NaN from degenerate geometry): nothing.
    if (!(d > 0.0))
        return {0, 0};
    const int32_t lit = m.diffuse != 0 ? TruncateSafely(diffuse) : 0;
    if (!specular)
        return {lit, 0};
    double c = cosine;
    if (e < 0.0 || !(c > 0.0))
        c = 0.0;
    const int32_t q = TruncateSafely(c * 100.0 * 65536.0);
    int32_t i = q >> 16;
    if (i > ShadingModel::kPowerEntries - 2)
        i = ShadingModel::kPowerEntries - 2;
    const int32_t f = (q & 0xFFFF) >> 8;
    const int32_t t = (f * m.powerTable[i + 1] + (256 - f) * m.powerTable[i]) >> 8;
    return {lit, int32_t((int64_t(m.specular) * t) / 65536)};
}
