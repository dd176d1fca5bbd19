// Small services the engine and its editor call directly on Win32: the Yes/No/Cancel question,
// the system colour picker, the key-down test and float colours to RGBColor.
#pragma once
#include "port/MacTypes.h"
#include <windows.h>

// Asks question `item` of the question list under the product caption, owned by owner. True for
// Yes; *cancelled tells whether Cancel was chosen.
bool AskYesNoCancel(HWND owner, int16_t item, bool* cancelled);

// Opens the system colour dialog on *color (bytes blue, green, red, alpha). On OK writes the
// chosen blue, green and red back (alpha stays) and answers true; Cancel or failure: false and
// *color unchanged. The second argument is not used.
bool PickColor(HWND owner, const void* unused, uint32_t* color);

// True while the key (its low 16 bits) is down.
Boolean IsKeyDown(int32_t virtualKey);

// Each component = value × 65535, truncated toward zero; values outside 0 to 1 keep the low
// 16 bits of the product.
void FloatToRGBColor(RGBColor* color, float red, float green, float blue);
