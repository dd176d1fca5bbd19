// The MediaStudio exports, caller-pops; each is exported under two ordinals.
#pragma once
#include "sdk/ulead/UleadPlugin.h"

extern "C" {
int32_t __cdecl vxDLLGetEffInfo(ulead::TransitionInfo* info);
int32_t __cdecl vxDLLApplyEffect(int32_t mode, void* record, int32_t fieldWord);
int32_t __cdecl vxDLLGetDefault(int32_t* out);
int32_t __cdecl vfExpress(ulead::FilterDescription* description);
int32_t __cdecl vfGetInfo(int32_t unused0, int32_t unused1, int32_t request, void* record);
int32_t __cdecl vfAction(int32_t unused, ulead::FilterActionRecord* record);
}
