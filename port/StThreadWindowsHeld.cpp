/*
 * Disables the thread's other windows while a modal box runs. The constructor collects them
 * through an enumeration callback, then disables them; the destructor enables just those again and
 * restores the focus saved at the start.
 */
#include "port/StThreadWindowsHeld.h"

namespace {

struct Collection {
    HWND owner;
    std::vector<HWND>* windows;
};

BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM data)
{
    // An exception must not unwind through the system's enumeration code.
    try {
        const Collection* collection = reinterpret_cast<const Collection*>(data);
        if (window != collection->owner && IsWindowVisible(window) && IsWindowEnabled(window))
            collection->windows->push_back(window);
        return TRUE;
    } catch (...) {
        return FALSE;  // the windows listed so far are still held
    }
}

}  // namespace

StThreadWindowsHeld::StThreadWindowsHeld(HWND owner) : mFocus(GetFocus())
{
    // The enumeration yields top-level windows, so an owner that is a child control is replaced by
    // its root.
    Collection collection = {owner != nullptr ? GetAncestor(owner, GA_ROOT) : nullptr, &mHeld};
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabledWindow, reinterpret_cast<LPARAM>(&collection));
    for (HWND window : mHeld)
        EnableWindow(window, FALSE);
}

StThreadWindowsHeld::~StThreadWindowsHeld()
{
    for (HWND window : mHeld)
        if (IsWindow(window))
            EnableWindow(window, TRUE);
    if (mFocus != nullptr && IsWindow(mFocus) && GetFocus() != mFocus)
        SetFocus(mFocus);
}

HWND StThreadWindowsHeld::OwnerOrActive(HWND owner)
{
    return owner != nullptr ? owner : GetActiveWindow();
}
