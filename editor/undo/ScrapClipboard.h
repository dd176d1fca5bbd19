// The clipboard as the editor's copies write it: one flavour of a scrap kind replaces the whole
// clipboard, through the porting layer's OLE clipboard handler. Kinds other than 'TEXT' and
// 'PICT' travel under the format registered by the kind's four bytes in memory order ('Kyfe' as
// "efyK"), so two running copies of the engine find each other's data.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>

// The clipboard could not be taken (another program holds it open).
constexpr OSErr kClipboardBusyErr = -100;

// noErr once the bytes are on the clipboard; else the handler's error (-108 no memory, -1850 no
// OLE) or kClipboardBusyErr.
OSErr PutScrapOnClipboard(OSType kind, const void* bytes, int32_t size);
