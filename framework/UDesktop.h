// The desktop keeps framework windows in three layers (modal above floating above regular) by
// walking the program's top-level windows in native z-order, and makes a shown modal window
// modal by disabling every other program window.
#pragma once
#include <windows.h>

class LWindow;

class UDesktop {
public:
    static LWindow* FetchTopModal();
    static bool FrontWindowIsModal();
    static LWindow* FetchTopFloater();
    static LWindow* FetchTopRegular();
    static LWindow* FetchBottomFloater();
    static LWindow* FetchBottomModal();
    static bool WindowIsSelected(LWindow* window);
    static void SelectDeskWindow(LWindow* window);
    static void ShowDeskWindow(LWindow* window);
    static void HideDeskWindow(LWindow* window);
    static void Deactivate();
    static void Activate();
    static void NormalizeWindowOrder();
    static void Resume();  // not supported: LException -4
};
