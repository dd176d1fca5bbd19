// The custom button: a push or check button with a highlight colour while checked, reporting
// BN_CLICKED to its parent.
#include "sdk/max/CustomControls.h"
#include "sdk/max/core/ControlWindow.h"

#include <new>
#include <string>

namespace max_core {

namespace {

// Draws and runs a button whose state lives in an object tied to its window. The window procedure
// makes the object at WM_NCCREATE, looks it up again for later messages and passes painting and
// clicks to it; WM_NCDESTROY cuts the tie. Outside code reaches the same object through a counted
// interface that may outlive the window, so the interface methods that touch the window test hwnd
// first. A mouse click needs a press and a release inside, and both it and BM_CLICK end in Click.
class CustButton : public ControlWindow, public ICustButton {
public:
    HWND GetHwnd() override { return hwnd; }
    void Enable(BOOL onOff) override
    {
        if (hwnd != nullptr)
            EnableWindow(hwnd, onOff);
    }
    BOOL IsEnabled() override { return hwnd != nullptr && IsWindowEnabled(hwnd); }
    void SetType(int t) override { type = t; }
    void SetCheck(BOOL on) override
    {
        checked = on != FALSE;
        if (hwnd != nullptr)
            InvalidateRect(hwnd, nullptr, TRUE);
    }
    BOOL IsChecked() override { return checked; }
    void SetHighlightColor(COLORREF colour) override { highlight = colour; }
    COLORREF GetHighlightColor() override { return highlight; }
    void SetText(const char* text) override
    {
        if (hwnd != nullptr)
            SetWindowTextA(hwnd, text != nullptr ? text : "");
    }

    void Click()
    {
        if (hwnd == nullptr || !IsWindowEnabled(hwnd))
            return;
        // The check flips before the parent is told, so a handler that asks IsChecked sees the new
        // state.
        if (type == CBT_CHECK)
            SetCheck(!checked);
        NotifyParent(hwnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
    }

    void Paint(HDC dc)
    {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH face = CreateSolidBrush(checked ? highlight : GetSysColor(COLOR_BTNFACE));
        FillRect(dc, &r, face);
        DeleteObject(face);
        DrawEdge(dc, &r, checked ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        char text[128] = {0};
        GetWindowTextA(hwnd, text, sizeof text);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
    }

    int type = CBT_PUSH;
    bool checked = false;
    bool pressed = false;
    COLORREF highlight = RGB(255, 255, 0);
};

}  // namespace

LRESULT CALLBACK CustButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // At WM_NCCREATE no object is stored yet. Other messages may find none either, hence the null
    // tests below.
    CustButton* control = message == WM_NCCREATE ? nullptr : ControlOf<CustButton>(hwnd, CUSTBUTTONWINDOWCLASS);
    switch (message) {
    case WM_NCCREATE: {
        CustButton* made = new (std::nothrow) CustButton;
        if (made == nullptr)
            return FALSE;
        made->hwnd = hwnd;
        // ControlOf reads the user data back as a ControlWindow pointer, so exactly that base must
        // be stored; with two bases the addresses can differ.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<ControlWindow*>(made)));
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (control != nullptr)
            control->Paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (control != nullptr) {
            control->pressed = true;
            // Capture brings the release here even when the mouse has left the button, so pressed
            // gets cleared.
            SetCapture(hwnd);
        }
        return 0;
    case WM_LBUTTONUP:
        if (control != nullptr && control->pressed) {
            control->pressed = false;
            ReleaseCapture();
            RECT r;
            GetClientRect(hwnd, &r);
            // Under capture the release may lie left of or above the window: the cast to short
            // turns a low word of 65531 into -5.
            const POINT p = {short(LOWORD(lParam)), short(HIWORD(lParam))};
            if (PtInRect(&r, p))
                control->Click();
        }
        return 0;
    case BM_CLICK:
        if (control != nullptr)
            control->Click();
        return 0;
    case WM_ENABLE:
        // The text colour depends on the enabled state, so a change needs a repaint.
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_NCDESTROY:
        WindowGone(hwnd);
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace max_core

ICustButton* GetICustButton(HWND control)
{
    return max_core::Acquire<max_core::CustButton>(control, CUSTBUTTONWINDOWCLASS);
}

void ReleaseICustButton(ICustButton* button)
{
    max_core::ReleaseControl(dynamic_cast<max_core::CustButton*>(button));
}
