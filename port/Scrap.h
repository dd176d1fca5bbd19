// The Scrap Manager on the Win32 clipboard, and the mapping between four-character scrap types
// and clipboard formats that the clipboard and drag data handlers share.
#pragma once
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <windows.h>

// 'TEXT' -> CF_TEXT, 'PICT' -> CF_BITMAP, any other type -> the format registered under the
// type's four bytes in memory order (so the name spells the type backwards).
UINT ScrapTypeToFormat(OSType type);
// The reverse: CF_TEXT -> 'TEXT', CF_BITMAP -> 'PICT', other standard formats -> '????',
// a registered format -> the first four bytes of its name in memory order (a shorter name is
// padded with zero bytes, the same as ScrapTypeToFormat drops them).
OSType FormatToScrapType(UINT format);

// Copies the clipboard's data of the type into destination (sized to fit) and writes 0 to
// *offset; with a null destination only the size is answered. Answers the size, -100 when the
// clipboard cannot be opened, -102 when the type is absent, -108 when destination cannot grow.
// 'PICT' answers a packed 32-bit DIB (BITMAPINFOHEADER and bottom-up rows) of the clipboard
// bitmap.
int32_t GetScrap(Handle destination, OSType type, int32_t* offset);
// Adds the bytes to the clipboard under the type's format without emptying it: 0, -100 when the
// clipboard cannot be opened or refuses the data, -108 when no copy can be allocated. 'PICT'
// bytes are a packed DIB as GetScrap answers it; they become a clipboard bitmap (-50 when they
// are not a DIB this call can read).
OSErr PutScrap(int32_t length, OSType type, const void* source);
// Empties the clipboard: 0, or -100 when it cannot be opened or emptied.
OSErr ZeroScrap();
