// Kept apart from FixedMath.cpp: it is the one operation there that needs the parameter
// descriptions of the engine library.
#include "imaging/FixedMath.h"

#include "engine/ParamValue.h"

float EaseBlendParam(float a, float t, int16_t parameterCode)
{
    const ParamValue value(parameterCode, kInterpLinear);
    return EaseBlend(a, t, value.GetFloatValue());
}
