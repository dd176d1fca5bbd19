// What the wave and ripple filters share when they turn their parameters into a frame's record:
// the wave phase from the dial and the speed, and the stretch factor.
#pragma once
#include <cstdint>

// -phase - frame x speed x 0.1 x 360 / rate degrees ("Speed" in tenths of a cycle per second). A
// rate that is not positive (a host that reports none) moves nothing: the dial alone.
float WavePhase(float phaseDial, float speed, int32_t frame, float rate);

// 1 + 0.1 s for s >= 0, else 1 / (1 - 0.1 s): 1/11 at -100, 1 at 0, 11 at 100.
float StretchFactor(float stretch);

// trunc(level x 2.56), saturating.
int32_t LightLevel(float level);
