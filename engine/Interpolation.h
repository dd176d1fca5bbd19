// The value of a parameter between two keys: the previous key's interpolation, or a Bezier curve
// (with a bent timing curve) when either key is Ease In/Out.
#pragma once
#include "engine/ParamValue.h"
#include <cstdint>

// Fraction along a pair of Ease In/Out keys at time t: bisection on the cubic timing curve through
// t0, a (handle after the first key), b (handle before the second) and t1.
float EaseTimingFraction(float t, float t0, float a, float b, float t1, float tolerance);

// Blend of two numbers at fraction s by the previous key's kind (Hold, Linear, Accelerate, Decelerate).
float BlendNumber(int16_t kind, float previous, float next, float s);

// Cubic Bezier of the values through their handle points.
float BezierValue(float previous, float handleAfter, float handleBefore, float next, float s);

// Blend of two colour words byte by byte; the previous word's top byte is kept.
uint32_t BlendColor(int16_t kind, uint32_t previous, uint32_t next, float s);

// Value at t between previous (at t0) and next (at t1); result starts as a copy of previous and
// only its value changes. frameCount sets the timing curve's tolerance.
void InterpolateParamValue(ParamValue& result, const ParamValue& previous, float t0, const ParamValue& next,
                           float t1, float t, int32_t frameCount);
