// The stand-in 3D program's render dialog: a window holding a rollup window, in which the
// production renderer puts its parameter page, and the buttons OK (the renderer takes the page's
// values) and Cancel.
#pragma once
#include "sdk/max/CustomControls.h"
#include "sdk/max/Renderer.h"

#include <windows.h>

namespace standin_max {

// One object runs one dialog at a time: window is non-null just while it is open, and Open refuses
// until Close has cleared it. The window keeps a plain pointer to the object for Proc, so the
// object must neither move nor go away while the window exists.
class RenderDialog : public IRendParams {
public:
    static const int kRollupId = 300;

    // Opens the dialog for the renderer; false when it is open already or cannot be made.
    bool Open(HWND owner, Renderer* renderer)
    {
        if (window != nullptr || renderer == nullptr)
            return false;
        WNDCLASSA wc;
        ZeroMemory(&wc, sizeof wc);
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = "StandInRenderScene";
        // On a second Open the class already exists and this call fails; the result is ignored
        // because the earlier registration still serves CreateWindowExA.
        RegisterClassA(&wc);
        // The last argument, this, comes back in WM_NCCREATE as lpCreateParams, where Proc picks
        // it up.
        window = CreateWindowExA(0, "StandInRenderScene", "Render Scene", WS_POPUP | WS_CAPTION | WS_SYSMENU, 120, 80,
                                 470, 420, owner, nullptr, GetModuleHandleA(nullptr), this);
        if (window == nullptr)
            return false;
        HWND rollupWindow = CreateWindowExA(0, ROLLUPWINDOWCLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 4, 4,
                                            450, 340, window, reinterpret_cast<HMENU>(kRollupId),
                                            GetModuleHandleA(nullptr), nullptr);
        // Must precede CreateParamDialog: a renderer adding its page through AddRollupPage gets
        // null while rollup is unset.
        rollup = GetIRollup(rollupWindow);
        CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 290, 352, 76, 24, window,
                        reinterpret_cast<HMENU>(IDOK), GetModuleHandleA(nullptr), nullptr);
        CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE, 374, 352, 76, 24, window,
                        reinterpret_cast<HMENU>(IDCANCEL), GetModuleHandleA(nullptr), nullptr);
        params = renderer->CreateParamDialog(this, FALSE);
        ShowWindow(window, SW_SHOW);
        return true;
    }

    HWND AddRollupPage(HINSTANCE instance, const char* dialogTemplate, DLGPROC proc, const char* title, LPARAM param,
                       DWORD flags) override
    {
        if (rollup == nullptr)
            return nullptr;
        const int index = rollup->AppendRollup(instance, dialogTemplate, proc, title, param, flags);
        return index < 0 ? nullptr : rollup->GetPanelDlg(index);
    }
    void DeleteRollupPage(HWND page) override
    {
        if (rollup != nullptr && rollup->GetPanelIndex(page) >= 0)
            rollup->DeleteRollup(rollup->GetPanelIndex(page), 1);
    }
    void RollupMouseMessage(HWND, UINT, WPARAM, LPARAM) override {}

    HWND window = nullptr;

private:
    // The order matters: the page's object hears accept or reject and is deleted while the rollup
    // still exists, so it can still call DeleteRollupPage. The window goes last.
    void Close(bool accept)
    {
        if (params != nullptr) {
            if (accept)
                params->AcceptParams();
            else
                params->RejectParams();
            params->DeleteThis();
            params = nullptr;
        }
        if (rollup != nullptr)
            ReleaseIRollup(rollup);
        rollup = nullptr;
        HWND w = window;
        // Cleared before DestroyWindow, so that messages sent during destruction fail the test in
        // Proc and cannot start a second Close.
        window = nullptr;
        DestroyWindow(w);
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
            SetWindowLongPtrA(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
        RenderDialog* self = reinterpret_cast<RenderDialog*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        // Messages that arrive before WM_NCCREATE find no object, and those sent before
        // CreateWindowExA returns find window still null; both kinds go to DefWindowProcA.
        if (self != nullptr && self->window == hwnd) {
            if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
                self->Close(LOWORD(wParam) == IDOK);
                return 0;
            }
            // Closing by the title bar counts as Cancel.
            if (message == WM_CLOSE) {
                self->Close(false);
                return 0;
            }
        }
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    IRollupWindow* rollup = nullptr;
    RendParamDlg* params = nullptr;
};

}  // namespace standin_max
