// Holds the thread's windows from input for a scope: a modal box or system dialog runs its own
// loop, which would otherwise go on handing the user's clicks and keys to every other window of
// the thread (a window closed, or a control deleted, under the box that is waiting on it).
#pragma once
#include <windows.h>
#include <vector>

class StThreadWindowsHeld {
public:
    // Disables every shown, enabled top window of the thread but the owner's: the box disables
    // its owner itself and enables it again before it goes, so that the owner becomes active again.
    explicit StThreadWindowsHeld(HWND owner);
    // Enables again the windows it disabled that still exist, and gives the focus back.
    ~StThreadWindowsHeld();
    StThreadWindowsHeld(const StThreadWindowsHeld&) = delete;
    StThreadWindowsHeld& operator=(const StThreadWindowsHeld&) = delete;

    // The owner for a box that was given none: the thread's active window, so that the box comes
    // up in front of the window the user is in.
    static HWND OwnerOrActive(HWND owner);

private:
    std::vector<HWND> mHeld;
    HWND mFocus;
};
