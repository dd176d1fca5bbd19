// Relocatable memory handles over Win32 global memory and the resource section, plus Gestalt
// and the two module handles.
#pragma once
#include "port/MacTypes.h"
#include <windows.h>

struct HandleBlock {
    void* data;        // first field: *handle yields the bytes
    HGLOBAL memory;    // movable global block, locked for its whole life
    HRSRC resource;    // read-only resource bytes of the resource module
};
typedef HandleBlock* Handle;

// Handles (every argument but DisposeMemHandle's must be non-null).
Handle NewMemHandle(int32_t size);
void DisposeMemHandle(Handle h);
int32_t GetMemHandleSize(Handle h);
void SetMemHandleSize(Handle h, int32_t size);
void ReallocateHandle(Handle h, int32_t size);
OSErr HandToHand(Handle* h);
void EmptyHandle(Handle h);
uint8_t HGetState(Handle h);
void HLock(Handle h);
void HUnlock(Handle h);
void HLockHi(Handle h);
void MakeHandleWritable(Handle h);
Handle NewResourceHandle(HRSRC resource);  // a resource of the resource module
Handle NewResourceHandle(HRSRC resource, HINSTANCE module);
Handle NewHandleFromGlobal(HGLOBAL memory);
HGLOBAL DetachGlobalFromHandle(Handle h);
OSErr MemError();
// Whether h is a handle this module made and has not disposed of. Reads nothing through h, so any
// pointer may be asked about (a host's handle of another kind, for one).
bool IsOwnMemHandle(const void* h);

// Fixed blocks and memory queries (no MemError).
Ptr NewPtr(int32_t size);
Ptr NewPtrClear(int32_t size);
void DisposePtr(void* p);
void BlockMoveData(const void* source, void* destination, int32_t count);
int32_t MaxMem(int32_t* grow);
int32_t FreeMem();

// Environment and modules.
OSErr Gestalt(OSType selector, int32_t* response);
HINSTANCE SetModuleInstance(HINSTANCE instance);
HINSTANCE GetModuleInstance();
HINSTANCE SetResourceModule(HINSTANCE module);
HINSTANCE GetResourceModule();
