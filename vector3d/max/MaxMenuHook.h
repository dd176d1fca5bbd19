// The plug-in's place in the host's user interface: a window hook that waits for the host's main
// window, then adds the "Strokon&3D" menu to the menu bar frame and the style page to the command
// panel, and keeps the page in step with the selection.
#pragma once
#include "sdk/max/Interface.h"

#include <windows.h>

LRESULT CALLBACK MaxWindowHook(int code, WPARAM wParam, LPARAM lParam);

struct SubclassRecord {
    HWND window;
    WNDPROC previous;
};

// Puts MenuFrameProc in front of the window's procedure; null (after a message) when it fails.
SubclassRecord* SubclassMenuFrame(HWND window);
// Appends menu 7500 to the window's menu bar as "Strokon&3D"; nonzero when appended.
int AddStrokonMenu(HWND window, HINSTANCE instance);
LRESULT CALLBACK MenuFrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Gives the menu frame its own procedure back when it still has ours.
void RestoreMenuFrame();

HMENU StrokonMenu();
HMENU HostMenuBar();
SubclassRecord* MenuFrameSubclass();

// The help folder: the "Strokon3D" plug-in folder, else "Strokon3D\" under the additional
// plug-ins folder, else "Plugins\Strokon3D\" under the host's root. False when it does not fit.
bool ComposeHelpFolder(Interface* ip, char* folder, size_t size);
// Opens html\index.html of the help folder; a message when that fails.
void OpenHelpPages(Interface* ip);

// Tests replace the shell's open call; null restores ShellExecuteA.
typedef HINSTANCE(WINAPI* ShellOpener)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
void SetShellOpener(ShellOpener opener);
