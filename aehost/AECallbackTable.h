// The callbacks a hosted plug-in calls back into the engine with: one static table of 98 slots,
// the 22 interaction slots that each in record copies, then the 76 utility slots it points to.
// Every engine callback keeps the resource module as it found it and lets no exception out.
#pragma once
#include "sdk/aefx/AEPluginInterface.h"

struct AECallbackTable {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks utils;
};
#if !defined(_WIN64)
static_assert(sizeof(AECallbackTable) == 98 * 4, "98 slots");
#endif

const AECallbackTable& GetAECallbackTable();
const PF_InteractCallbacks& GetAEInteractCallbacks();
// Shared by every handler; nothing writes it.
PF_UtilCallbacks* GetAEUtilCallbacks();

// Slots served outside the image and colour families, callable directly.
PF_Err PF_CALL AECheckoutParam(PF_ProgPtr ref, int32_t index, int32_t time, int32_t step, uint32_t scale,
                               PF_ParamDef* param);
PF_Err PF_CALL AEAddParam(PF_ProgPtr ref, int32_t index, PF_ParamDef* def);
PF_Handle PF_CALL AEHostNewHandle(uint32_t size);
void* PF_CALL AEHostLockHandle(PF_Handle handle);
void PF_CALL AEHostDisposeHandle(PF_Handle handle);
uint32_t PF_CALL AEHostGetHandleSize(PF_Handle handle);
PF_Err PF_CALL AEGetPlatformData(PF_ProgPtr ref, int32_t which, void* data);
