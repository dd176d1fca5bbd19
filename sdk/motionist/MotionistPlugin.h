// The Motionist keyframing program calls the engine directly through xMotionist, with the
// calling convention, selectors and effect record of the Premiere interface.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

#include <windows.h>

namespace motionist {

enum : WORD { kOrdMotionist = 33 };

// (selector: 0 render, 1 set-up, 2 idle; record handle) -> the result, sign-extended from 16 bits.
typedef int32_t(PR_CALL* MotionistProc)(int16_t selector, PrEffectRecord** record);

}  // namespace motionist
