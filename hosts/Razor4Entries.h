// The later Razor entries (ordinals 37 to 43), caller-pops. The host opens an effect instance,
// asks for information, runs the set-up, executes frames and finally closes the instance.
#pragma once
#include "sdk/razor/Razor4Records.h"

#include <cstdint>

extern "C" {
// 1 when filled; 0 when the record is missing or smaller than 224 bytes.
int32_t AVFILE_QueryInterfaceEffect(razor4::QueryRecord* query);
// 1 with a new instance stored through `where`; 0 (a null instance stored) when the instance or
// the copy of the host's settings cannot be made.
int32_t AVFILE_OpenEffect(razor4::FormatRecord** where, int32_t kind, razor4::ParamRecord* record);
// Frees the instance and the engine's settings copy; 1, or 0 when something escaped.
int32_t AVFILE_CloseEffect(razor4::FormatRecord* instance, int32_t kind, razor4::ParamRecord* record);
// 1 for an instance, else 0; nothing is shown.
int32_t AVFILE_AboutEffect(razor4::FormatRecord* instance);
// 1 when the user saved the settings into the engine's copy; 0 otherwise, also for a call refused
// because another set-up is running.
int32_t AVFILE_SetupEffectParamsVideo(razor4::FormatRecord* instance, int32_t kind, razor4::ParamRecord* record);
// 1 when filled; 0 for a null instance, a missing or short record or a missing text.
int32_t AVFILE_GetInfoEffect(razor4::FormatRecord* instance, int32_t kind, razor4::InfoRecord* info);
// 1 when every pass rendered without error, else 0.
int32_t AVFILE_ExecuteEffectVideo(razor4::FormatRecord* instance, int32_t kind, razor4::ParamRecord* record);
}
