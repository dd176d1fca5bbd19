// The engine's entries for Premiere and the programs that load Premiere-format plug-ins
// (ZelkoFX.dll ordinals 32, 35 and 36; the loader forwards 32 and 36 by number). Caller-pops.
#pragma once
#include "sdk/premiere/PremiereRecords.h"

extern "C" {
// Selector 0 renders a frame (0, the pending error, or prResultRenderFailed), 1 opens the editor
// (0 when the edited settings reached the host, else 1); any other selector answers 0 at once.
// A record the engine cannot use answers prResultParamError.
int32_t PR_CALL zfxEffect(int16_t selector, PrEffectRecord** record);
int32_t PR_CALL xFilter(int16_t selector, PrFilterRecord** record);
// Kind 1: marks the host inputs the effect in query->settings uses; 0. Other kinds: -1.
int32_t PR_CALL xEffectQuery(PrEffectQueryRecord* query);
}
