// The Windows clipboard as the editor's copies use it: one item of a scrap kind replaces the
// clipboard's contents. 'TEXT' is the standard text format, 'PICT' the standard bitmap format;
// every other kind is the format registered under the kind's four bytes in memory order (its
// characters last first: 'Kyfe' is registered as "efyK"), so two running copies of the engine
// find each other's data.
#pragma once
#include "port/MacTypes.h"
#include <cstdint>
#include <windows.h>

// The registered name of a kind: 4 characters and a NUL.
void ScrapFormatName(OSType kind, char (&name)[5]);
// The clipboard format of a kind; 0 when it cannot be registered.
UINT ScrapClipboardFormat(OSType kind);

// Errors besides -108 (no memory for the bytes).
constexpr OSErr kClipboardBusyErr = -100;     // another program holds the clipboard open
constexpr OSErr kClipboardRefusedErr = -102;  // the format or the data was refused

// Empties the clipboard and puts the bytes on it as the kind's one item; noErr on success.
OSErr PutScrapOnClipboard(OSType kind, const void* bytes, int32_t size);
