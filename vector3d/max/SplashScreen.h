// The splash picture shown for about four seconds when the plug-in is first set up, drawn by a
// thread of its own, and the about box of the menu.
#pragma once
#include <windows.h>

// Starts the splash thread; it holds a reference on the module until it has ended, so that the
// module is never unloaded under it.
void StartSplash();
// The splash thread's handle-less state: true while its window may still show.
bool SplashRunning();
// Waits up to ms for the splash thread to end; true once it has.
bool WaitForSplash(DWORD ms);

LRESULT CALLBACK SplashWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Runs dialog 18001 modally, owned by the window.
void ShowAboutBox(HWND owner, HINSTANCE instance);
INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
