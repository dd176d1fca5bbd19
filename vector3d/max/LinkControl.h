// The link control (id 100) of the about box and the parameter page: underlined, blue, a
// pointing hand over it, a click opening the maker's web page.
#pragma once
#include <windows.h>

// The pointing hand, loaded once and shared by both dialogs.
HCURSOR HandCursor();
void OpenWebPage(HWND owner);

// At WM_INITDIALOG: an underlined copy of control 100's font, kept with the dialog, and the hand
// loaded; nothing when the control has no font or no copy could be made.
void SetUpLinkControl(HWND dialog);
// At WM_DESTROY: deletes the underlined copy.
void ReleaseLinkControl(HWND dialog);
// At WM_SETCURSOR: the hand over control 100, else the arrow; sets the message result TRUE.
void SetLinkCursor(HWND dialog);
// At WM_CTLCOLORSTATIC: blue text for control 100 (its brush), FALSE for other controls.
INT_PTR ColourLinkControl(WPARAM wParam, LPARAM lParam);
