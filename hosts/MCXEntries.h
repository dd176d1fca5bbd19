// The MCXpress exports (ordinals 1 to 9), caller-pops.
#pragma once
#include "sdk/mcx/MCXPlugin.h"

extern "C" {
int32_t __cdecl PI_AboutPlugin(mcx::PluginInfo* info);
int32_t __cdecl PI_AboutTrack(const mcx::TrackRecord* track);
int32_t __cdecl PI_Terminate();
int32_t __cdecl PI_ShowDialog(void* unused, HWND parent);
int32_t __cdecl PI_ComputeFrame(const mcx::FrameRecord* frame, void* const* buffers);
int32_t __cdecl PI_GetSize();
// Set this before the other calls: it selects the texts, source count and buffer order.
int32_t __cdecl PI_SetContext(int32_t context);
int32_t __cdecl PI_SetUserData(const mcx::UserDataBlob* blob);
// The plug-in keeps ownership; a later fetch, an accepted PI_SetUserData or PI_Terminate frees it.
intptr_t __cdecl PI_GetUserData();  // the blob's address, pointer-sized
}
