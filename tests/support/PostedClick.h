// A left click as a window procedure receives it from the system: the cursor put on the point
// first (windows read a click's place from the message's cursor position), then the press and
// the release posted to the window at that point, for its message loop to take.
#pragma once
#include <windows.h>
#include <initializer_list>

inline void PostClickAt(HWND window, POINT client)
{
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    const LPARAM where = MAKELPARAM(client.x, client.y);
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageA(window, WM_LBUTTONUP, 0, where);
}

// Takes what the thread's queue holds, a few rounds with short waits between, so that posted input
// and the messages it leads to are handled before the caller goes on.
inline void PumpPostedMessages()
{
    for (int round = 0; round < 3; ++round) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// One mouse message as the system posts it, the cursor on the point first, handled before the
// next; the button is down for all but a release.
inline void PostMouseAndPump(HWND window, UINT message, POINT client)
{
    POINT screen = client;
    ClientToScreen(window, &screen);
    SetCursorPos(screen.x, screen.y);
    PostMessageA(window, message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(client.x, client.y));
    PumpPostedMessages();
}

// A press at `from`, moves through the points with the button held, and the release at the last.
inline void PostDragAndPump(HWND window, POINT from, std::initializer_list<POINT> through)
{
    PostMouseAndPump(window, WM_LBUTTONDOWN, from);
    POINT last = from;
    for (POINT p : through) {
        PostMouseAndPump(window, WM_MOUSEMOVE, p);
        last = p;
    }
    PostMouseAndPump(window, WM_LBUTTONUP, last);
}
