// What every custom control shares: its object lives in the window's user data from
// WM_NCCREATE, interfaces handed out are counted, and the object goes when both the window and
// the last interface are gone.
#pragma once
#include <windows.h>

#include <cstring>

namespace max_core {

HINSTANCE CoreModule();
void CountHeld(int delta);

struct ControlWindow {
    virtual ~ControlWindow() {}
    HWND hwnd = nullptr;
    int refs = 0;
    bool windowGone = false;
};

// The control object of a window of the class, or null.
template <class T>
T* ControlOf(HWND hwnd, const char* className)
{
    if (hwnd == nullptr || !IsWindow(hwnd))
        return nullptr;
    char name[64] = {0};
    if (GetClassNameA(hwnd, name, sizeof name) == 0 || lstrcmpiA(name, className) != 0)
        return nullptr;
    return dynamic_cast<T*>(reinterpret_cast<ControlWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA)));
}

template <class T>
T* Acquire(HWND hwnd, const char* className)
{
    T* control = ControlOf<T>(hwnd, className);
    if (control != nullptr) {
        ++control->refs;
        CountHeld(1);
    }
    return control;
}

inline void ReleaseControl(ControlWindow* control)
{
    if (control == nullptr)
        return;
    CountHeld(-1);
    if (--control->refs <= 0 && control->windowGone)
        delete control;
}

// Call from WM_NCDESTROY.
inline void WindowGone(HWND hwnd)
{
    ControlWindow* control = reinterpret_cast<ControlWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (control == nullptr)
        return;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    control->windowGone = true;
    control->hwnd = nullptr;
    if (control->refs <= 0)
        delete control;
}

inline void NotifyParent(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND parent = GetParent(hwnd);
    if (parent != nullptr)
        SendMessageA(parent, message, wParam, lParam);
}

}  // namespace max_core
