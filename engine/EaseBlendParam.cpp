/*
 * Builds a temporary linear ParamValue from the code and eases toward its float value.
 */
#include "engine/EaseBlendParam.h"

#include "engine/ParamValue.h"
#include "imaging/FixedMath.h"

float EaseBlendParam(float a, float t, int16_t parameterCode)
{
    const ParamValue value(parameterCode, kInterpLinear);
    return EaseBlend(a, t, value.GetFloatValue());
}
