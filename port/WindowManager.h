// Thin Window Manager calls on native handles, and the walks over the program's own top-level
// windows in native z-order.
#pragma once
#include "port/MacTypes.h"
#include "port/MemoryHandles.h"
#include <windows.h>

void SetWTitle(HWND window, ConstStr255Param title);
void GetWTitle(HWND window, StringPtr title);
int16_t FindWindowAtPoint(Point where, HWND* window);  // 3 in content, 0 in desk
void MoveWindowGlobal(HWND window, int16_t h, int16_t v, Boolean front);
void SizeWindow(HWND window, int16_t width, int16_t height, Boolean update);
HWND ActiveNativeWindow();
void BringToFront(HWND window);
void SendBehind(HWND window, HWND behind);
void ShowHide(HWND window, Boolean show);
void HiliteWindow(HWND window, Boolean hilite);
void GetDialogItemText(Handle text, StringPtr out);

// A top-level window of this process whose class is in the window-class table.
bool IsProgramWindow(HWND window);
HWND FirstProgramWindow();
HWND GetNextProgramWindow(HWND window);
HWND GetPreviousProgramWindow(HWND window);
HWND LastProgramWindow();
