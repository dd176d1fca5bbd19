// The custom edit field: a native edit inside, Enter reported to the parent.
#include "sdk/max/CustomControls.h"
#include "sdk/max/core/ControlWindow.h"

#include <cstdio>
#include <cstdlib>
#include <new>

namespace max_core {

namespace {

// Wraps a native edit control in an outer window, with one object tied to the outer window and
// reached through a counted interface. WM_CREATE builds the inner edit to fill the client area and
// replaces its window procedure with InnerEditProc, which finds the object through the parent
// window and passes on what it does not handle itself. The text is kept in the native edit alone;
// the number methods format into it and parse out of it. Size and enabled state of the outer
// window are carried over to the inner one.
class CustEdit : public ControlWindow, public ICustEdit {
public:
    HWND GetHwnd() override { return hwnd; }
    void Enable(BOOL onOff) override
    {
        if (hwnd == nullptr)
            return;
        EnableWindow(hwnd, onOff);
        EnableWindow(edit, onOff);
    }
    BOOL IsEnabled() override { return hwnd != nullptr && IsWindowEnabled(hwnd); }
    void GetText(char* text, int count) override
    {
        if (text == nullptr || count <= 0)
            return;
        text[0] = '\0';
        if (edit != nullptr)
            GetWindowTextA(edit, text, count);
    }
    void SetText(const char* text) override
    {
        if (edit != nullptr)
            SetWindowTextA(edit, text != nullptr ? text : "");
    }
    void SetText(int value) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "%d", value);
        SetText(text);
    }
    // Parses a leading decimal number, so "12abc" gives 12 and counts as valid. An empty or
    // non-numeric field gives 0 with valid set to FALSE. The valid pointer may be null.
    int GetInt(BOOL* valid) override
    {
        char text[64];
        GetText(text, sizeof text);
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        if (valid != nullptr)
            *valid = end != text;
        return int(v);
    }
    // Same rule as GetInt, but with strtod, so "1.5e2" reads as 150.
    float GetFloat(BOOL* valid) override
    {
        char text[64];
        GetText(text, sizeof text);
        char* end = nullptr;
        const double v = std::strtod(text, &end);
        if (valid != nullptr)
            *valid = end != text;
        return float(v);
    }

    HWND edit = nullptr;
    WNDPROC editProc = nullptr;
};

LRESULT CALLBACK InnerEditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND outer = GetParent(edit);
    CustEdit* control = ControlOf<CustEdit>(outer, CUSTEDITWINDOWCLASS);
    if (control == nullptr)
        return DefWindowProcA(edit, message, wParam, lParam);
    // Inside a dialog this claims Enter too, which the dialog manager would otherwise take for the
    // default button.
    if (message == WM_GETDLGCODE)
        return DLGC_WANTALLKEYS | CallWindowProcA(control->editProc, edit, message, wParam, lParam);
    if (message == WM_CHAR && wParam == '\r') {
        NotifyParent(outer, WM_CUSTEDIT_ENTER, WPARAM(GetDlgCtrlID(outer)), reinterpret_cast<LPARAM>(outer));
        // Not passed on: a single-line native edit answers Enter with a beep.
        return 0;
    }
    return CallWindowProcA(control->editProc, edit, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK CustEditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE: {
        CustEdit* control = new (std::nothrow) CustEdit;
        if (control == nullptr)
            return FALSE;
        control->hwnd = hwnd;
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<ControlWindow*>(control)));
        break;
    }
    case WM_CREATE: {
        CustEdit* control = ControlOf<CustEdit>(hwnd, CUSTEDITWINDOWCLASS);
        RECT r;
        GetClientRect(hwnd, &r);
        control->edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 0, 0,
                                        r.right, r.bottom, hwnd, nullptr, CoreModule(), nullptr);
        // A result of -1 makes the creation of the outer window fail.
        if (control->edit == nullptr)
            return -1;
        SendMessageA(control->edit, WM_SETFONT, WPARAM(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        // The native procedure is kept because InnerEditProc forwards to it.
        control->editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(control->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(InnerEditProc)));
        return 0;
    }
    case WM_SIZE: {
        CustEdit* control = ControlOf<CustEdit>(hwnd, CUSTEDITWINDOWCLASS);
        if (control != nullptr && control->edit != nullptr)
            MoveWindow(control->edit, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    case WM_ENABLE: {
        CustEdit* control = ControlOf<CustEdit>(hwnd, CUSTEDITWINDOWCLASS);
        // Also reached by a plain EnableWindow call on the outer window, not just through the
        // Enable method.
        if (control != nullptr && control->edit != nullptr)
            EnableWindow(control->edit, BOOL(wParam));
        return 0;
    }
    case WM_NCDESTROY:
        WindowGone(hwnd);
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace max_core

ICustEdit* GetICustEdit(HWND control)
{
    return max_core::Acquire<max_core::CustEdit>(control, CUSTEDITWINDOWCLASS);
}

void ReleaseICustEdit(ICustEdit* edit)
{
    max_core::ReleaseControl(dynamic_cast<max_core::CustEdit*>(edit));
}
