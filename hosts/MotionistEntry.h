// The keyframing program's export (ordinal 33), caller-pops.
#pragma once
#include "sdk/motionist/MotionistPlugin.h"

extern "C" int32_t __cdecl xMotionist(int16_t selector, PrEffectRecord** record);
