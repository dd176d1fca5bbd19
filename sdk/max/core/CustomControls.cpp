// Registration of the custom control classes, the count of interfaces handed out, and the
// integer spinner set-up.
#include "sdk/max/CustomControls.h"
#include "sdk/max/core/ControlWindow.h"

#include <atomic>

namespace max_core {

// Registers the window classes behind the custom controls and keeps a shared count of interfaces
// held. Registration must come before a window or dialog template uses one of these classes. The
// count goes up when a control is acquired and down when it is released, so a balance above zero
// means interfaces are still out.
LRESULT CALLBACK CustEditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK CustButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK SpinnerProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RollupWindowProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RollupScrollProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK RollupPanelProc(HWND, UINT, WPARAM, LPARAM);

namespace {
std::atomic<int> gHeld{0};
}

HINSTANCE CoreModule()
{
    HMODULE module = nullptr;
    // Finds the module that contains this function, be it a DLL or the program. Its reference
    // count is left as it was, so nothing has to be freed.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&CoreModule), &module);
    return module;
}

void CountHeld(int delta)
{
    gHeld += delta;
}

}  // namespace max_core

void InitCustomControls(HINSTANCE instance)
{
    struct ClassEntry {
        const char* name;
        WNDPROC proc;
        HBRUSH background;
    };
    // Windows takes a system colour number plus one in place of a brush; with a null brush it does
    // not erase the background.
    const ClassEntry classes[] = {
        {CUSTEDITWINDOWCLASS, max_core::CustEditProc, nullptr},
        {CUSTBUTTONWINDOWCLASS, max_core::CustButtonProc, nullptr},
        {SPINNERWINDOWCLASS, max_core::SpinnerProc, nullptr},
        {ROLLUPWINDOWCLASS, max_core::RollupWindowProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
        {"RollupScroll", max_core::RollupScrollProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
        {"RollupPanel", max_core::RollupPanelProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1)},
    };
    const HINSTANCE module = max_core::CoreModule();
    for (const ClassEntry& c : classes) {
        WNDCLASSA wc;
        // Skipping classes already registered lets this function be called again.
        if (GetClassInfoA(module, c.name, &wc))
            continue;
        ZeroMemory(&wc, sizeof wc);
        // Global, so that dialog templates of any module can name them.
        wc.style = CS_GLOBALCLASS | CS_DBLCLKS;
        wc.lpfnWndProc = c.proc;
        wc.hInstance = module;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = c.background;
        wc.lpszClassName = c.name;
        RegisterClassA(&wc);
    }
}

int HeldCustomControlCount()
{
    return max_core::gHeld.load();
}

ISpinnerControl* SetupIntSpinner(HWND dialog, int spinnerId, int editId, int minimum, int maximum, int value)
{
    ISpinnerControl* spinner = GetISpinner(GetDlgItem(dialog, spinnerId));
    if (spinner == nullptr)
        return nullptr;
    // Limits and link come before the value, so that it is clamped and shown: with limits 0 to 10,
    // a value of 15 is stored and displayed as 10. No change message is sent, and the caller has
    // to release the spinner.
    spinner->SetLimits(minimum, maximum, FALSE);
    spinner->LinkToEdit(GetDlgItem(dialog, editId), EDITTYPE_INT);
    spinner->SetValue(value, FALSE);
    return spinner;
}
