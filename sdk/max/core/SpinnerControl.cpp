// The spinner: two arrow halves that step a value within limits, written into a linked edit
// field and reported to the parent.
#include "sdk/max/CustomControls.h"
#include "sdk/max/core/ControlWindow.h"

#include <cmath>
#include <cstdio>
#include <new>

namespace max_core {

namespace {

// Keeps a float value within limits and steps it by one for a click on the upper or lower half.
// Each change of value, by mouse or by call, passes through Store, which clamps, clears the
// indeterminate state, rewrites the linked edit field and, if asked, sends CC_SPINNER_CHANGE. The
// edit is remembered by window handle, and its interface is fetched and released around each
// write, so the spinner keeps no lasting count on it.
class Spinner : public ControlWindow, public ISpinnerControl {
public:
    HWND GetHwnd() override { return hwnd; }
    void Enable(BOOL onOff) override
    {
        if (hwnd != nullptr)
            EnableWindow(hwnd, onOff);
    }
    BOOL IsEnabled() override { return hwnd != nullptr && IsWindowEnabled(hwnd); }
    // Rounds to the nearest integer with halves going up: 2.5 gives 3 and -2.5 gives -2.
    int GetIVal() override { return int(std::floor(value + 0.5f)); }
    float GetFVal() override { return value; }
    void SetValue(int v, int notify) override { Store(float(v), notify); }
    void SetValue(float v, int notify) override { Store(v, notify); }
    void SetLimits(int lo, int hi, int limitCurrent) override
    {
        minimum = float(lo);
        maximum = float(hi);
        // Without limitCurrent a value outside the new limits stays until the next Store.
        if (limitCurrent)
            Store(value, FALSE);
    }
    void SetScale(float s) override { scale = s; }
    void LinkToEdit(HWND edit, int type) override
    {
        linkedEdit = edit;
        editType = type;
    }
    void SetIndeterminate(BOOL on) override
    {
        indeterminate = on != FALSE;
        // Blanks the field but keeps the value. Switching the state off does not write the number
        // back; the next Store does.
        if (indeterminate && linkedEdit != nullptr) {
            ICustEdit* e = GetICustEdit(linkedEdit);
            if (e != nullptr) {
                e->SetText("");
                ReleaseICustEdit(e);
            }
        }
    }
    BOOL IsIndeterminate() override { return indeterminate; }

    void Store(float v, int notify)
    {
        if (v < minimum)
            v = minimum;
        // Tested second, so the maximum wins if the limits are crossed.
        if (v > maximum)
            v = maximum;
        value = v;
        indeterminate = false;
        if (linkedEdit != nullptr) {
            ICustEdit* e = GetICustEdit(linkedEdit);
            if (e != nullptr) {
                if (editType == EDITTYPE_INT) {
                    e->SetText(GetIVal());
                } else {
                    char text[32];
                    // Three decimals, so 1.5 appears as 1.500.
                    std::snprintf(text, sizeof text, "%.3f", double(value));
                    e->SetText(text);
                }
                ReleaseICustEdit(e);
            }
        }
        // Value and edit field are already updated when the parent hears of it. The message
        // carries the address of the ISpinnerControl part, which can differ from the start of the
        // object because there are two bases.
        if (notify && hwnd != nullptr)
            NotifyParent(hwnd, CC_SPINNER_CHANGE, MAKEWPARAM(GetDlgCtrlID(hwnd), FALSE),
                         reinterpret_cast<LPARAM>(static_cast<ISpinnerControl*>(this)));
    }

    float value = 0.0f;
    float minimum = -1e30f, maximum = 1e30f;
    float scale = 1.0f;
    bool indeterminate = false;
    HWND linkedEdit = nullptr;
    int editType = EDITTYPE_INT;
    bool pressed = false;
};

}  // namespace

LRESULT CALLBACK SpinnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Spinner* control = message == WM_NCCREATE ? nullptr : ControlOf<Spinner>(hwnd, SPINNERWINDOWCLASS);
    switch (message) {
    case WM_NCCREATE: {
        Spinner* made = new (std::nothrow) Spinner;
        if (made == nullptr)
            return FALSE;
        made->hwnd = hwnd;
        // Stored as the ControlWindow base, the type ControlOf reads back.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<ControlWindow*>(made)));
        break;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        RECT up = r, down = r;
        up.bottom = down.top = (r.top + r.bottom) / 2;
        DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE));
        DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (control != nullptr) {
            const LPARAM self = reinterpret_cast<LPARAM>(static_cast<ISpinnerControl*>(control));
            const WPARAM id = MAKEWPARAM(GetDlgCtrlID(hwnd), FALSE);
            // The parent sees button down first, then the change, and button up on release.
            NotifyParent(hwnd, CC_SPINNER_BUTTONDOWN, id, self);
            RECT r;
            GetClientRect(hwnd, &r);
            // Same split as in painting: at a height of 21 the border is 10, so row 9 steps up and
            // row 10 steps down.
            const bool upper = short(HIWORD(lParam)) < (r.top + r.bottom) / 2;
            // At a limit the value stays as it is, but the change message is still sent.
            control->Store(control->value + (upper ? 1.0f : -1.0f), TRUE);
            control->pressed = true;
            // Capture brings the release here from outside the window too, and it is reported
            // wherever it falls.
            SetCapture(hwnd);
        }
        return 0;
    case WM_LBUTTONUP:
        if (control != nullptr && control->pressed) {
            control->pressed = false;
            ReleaseCapture();
            NotifyParent(hwnd, CC_SPINNER_BUTTONUP, MAKEWPARAM(GetDlgCtrlID(hwnd), TRUE),
                         reinterpret_cast<LPARAM>(static_cast<ISpinnerControl*>(control)));
        }
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_NCDESTROY:
        WindowGone(hwnd);
        break;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace max_core

ISpinnerControl* GetISpinner(HWND control)
{
    return max_core::Acquire<max_core::Spinner>(control, SPINNERWINDOWCLASS);
}

// This may free the object, namely when the window is already gone and the last count is given
// back.
void ReleaseISpinner(ISpinnerControl* spinner)
{
    max_core::ReleaseControl(dynamic_cast<max_core::Spinner*>(spinner));
}
