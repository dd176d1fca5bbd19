// The loader's exports as hosts see them: ordinal, argument slots passed on, the registry value
// of the family, and the results without an engine and with an engine that lacks the entry.
#pragma once
#include <windows.h>
#include <cstdint>

struct LoaderExportCase {
    const char* name;
    WORD ordinal;
    int argCount;
    const char* value;
    int32_t notLoaded;
    int32_t lacking;
    bool calleePops;
    bool premiereSelector;  // first argument is a 16-bit selector
};

static const LoaderExportCase kLoaderExports[] = {
    {"xEffect", 32, 2, "PRM", 1, 2, false, true},
    {"xMotionist", 33, 2, "PRM", 1, 2, false, true},
    {"xEffectQuery", 36, 1, "PRM", 1, 2, false, false},
    {"ENTRYPOINT", 34, 3, "RZR", -1, -2, true, false},
    {"AVFILE_QueryInterfaceEffect", 37, 1, "RZR", -1, -2, false, false},
    {"AVFILE_OpenEffect", 38, 3, "RZR", -1, -2, false, false},
    {"AVFILE_CloseEffect", 39, 3, "RZR", -1, -2, false, false},
    {"AVFILE_AboutEffect", 40, 2, "RZR", -1, -2, false, false},
    {"AVFILE_SetupEffectParamsVideo", 41, 3, "RZR", -1, -2, false, false},
    {"AVFILE_GetInfoEffect", 42, 3, "RZR", -1, -2, false, false},
    {"AVFILE_ExecuteEffectVideo", 43, 3, "RZR", -1, -2, false, false},
    {"vxDLLGetEffInfo", 64, 1, "ULD", 0, -1, false, false},
    {"vxDLLApplyEffect", 65, 3, "ULD", 0, 0, false, false},
    {"vxDLLGetDefault", 66, 1, "ULD", 0, 0, false, false},
    {"PI_AboutPlugin", 1, 1, "MCX", 0, 0, false, false},
    {"PI_AboutTrack", 2, 1, "MCX", 0, 0, false, false},
    {"PI_Terminate", 3, 0, "MCX", 0, 0, false, false},
    {"PI_ShowDialog", 4, 2, "MCX", 0, 0, false, false},
    {"PI_ComputeFrame", 5, 2, "MCX", 0, 0, false, false},
    {"PI_GetSize", 6, 0, "MCX", 0, 0, false, false},
    {"PI_SetContext", 7, 1, "MCX", 0, 0, false, false},
    {"PI_SetUserData", 8, 1, "MCX", 0, 0, false, false},
    {"PI_GetUserData", 9, 0, "MCX", 0, 0, false, false},
};
