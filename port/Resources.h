// The Resource Manager over the Windows resource section of the resource module
// (GetResourceModule): Mac resources are stored under their four-character type names with the
// Mac ID as an unsigned 16-bit integer ID. 'PPob', 'RidL', 'TbId' and 'Txtr' are stored with
// their 16-bit words swapped and come back in Mac (big-endian) order.
#pragma once
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <windows.h>
#include <cstdint>

// Null when absent (ResError then tells why). View-stream types come back writable; others are
// resource-backed and read-only until DetachResource.
Handle LoadMacResource(OSType type, int16_t id);
Handle Get1Resource(OSType type, int16_t id);
// A private, writable copy the caller owns (DisposeMemHandle), or null when absent.
Handle GetDetachedResource(OSType type, int16_t id);
void DetachResource(Handle h);
void ReleaseResource(Handle h);
int16_t HomeResFile(Handle h);
int32_t ResError();
int32_t QDError();
void UseResFile(int16_t refNum);
int16_t CurResFile();

// Item index (from 1; 0 or below reads item 1) of 'STR#' list listId, or an empty string. An
// absent list shows the platform error box once; an index past the list's end shows nothing.
void LoadIndexedString(StringPtr out, int16_t listId, int16_t index);

// The Win32 type name of a four-character type (its characters, unless a "RESTYPE" entry of the
// resource module maps it to another name). name holds 256 bytes.
void ResTypeToName(OSType type, char* name);
Handle LoadResourceByName(HINSTANCE module, const char* typeName, uint16_t id);
