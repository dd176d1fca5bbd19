// The timeline's cursors by resource number; a cursor the resources lack gives the arrow.
#pragma once
#include "port/MemoryHandles.h"
#include <windows.h>

inline void SetTimelineCursor(int16_t id)
{
    HCURSOR cursor = LoadCursorA(GetResourceModule(), MAKEINTRESOURCEA(id));
    SetCursor(cursor != nullptr ? cursor : LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
}

inline void SetArrowCursor()
{
    SetCursor(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)));
}
