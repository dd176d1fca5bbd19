// Easing toward a parameter's default value.
#pragma once
#include <cstdint>

// As EaseBlend with b the default value of the parameter under code.
float EaseBlendParam(float a, float t, int16_t parameterCode);
