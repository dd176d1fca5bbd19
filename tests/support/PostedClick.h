// A left click as a window procedure receives it from the system: the cursor put on the point
// first (windows read a click's place from the message's cursor position), then the press and
// the release posted to the window at that point, for its message loop to take.
#pragma once
#include <windows.h>

inline void PostClickAt(HWND window, POINT client)
{
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM where = MAKELPARAM(client.x, client.y);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageA(window, WM_LBUTTONUP, 0, where);
}
