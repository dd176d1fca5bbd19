/*
 * Shows a picture for about four seconds on a thread of its own, and runs a modal about dialog.
 * StartSplash takes a reference on the module and starts SplashThread, whose message loop drives
 * SplashWndProc until the window destroys itself. The thread and its callers share gSplashRunning
 * and the event gSplashDone: SplashRunning reads the first, WaitForSplash both. The about dialog
 * shares no state with the splash.
 */
#include "vector3d/max/SplashScreen.h"

#include "vector3d/max/LinkControl.h"

#include "vector3d/max/StrokonIds.h"
#include "vector3d/max/StrokonModule.h"

#include <process.h>

#include <atomic>

namespace {

const char* const kSplashClass = "_Strokon3D_splash_screen";
const int kSplashWidth = 250;
const int kSplashHeight = 300;
const UINT_PTR kSplashTimer = 1;

// Loaded before the window exists; deleted in WM_DESTROY, or by the thread when the window cannot
// be made.
HBITMAP gSplashPicture = nullptr;
int gSplashTicks = 0;
std::atomic<bool> gSplashRunning{false};
// Manual-reset event, made on the first start and kept for later ones.
HANDLE gSplashDone = nullptr;

void __cdecl SplashThread(void* argument)
{
    HMODULE pinned = static_cast<HMODULE>(argument);
    const HINSTANCE instance = StrokonInstance();
    WNDCLASSA wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = SplashWndProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kSplashClass;
    // A class already registered under this name will do, so a repeated start still gets its
    // window.
    if (RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) {
        gSplashPicture = LoadBitmapA(instance, MAKEINTRESOURCEA(IDB_SPLASH));
        if (gSplashPicture != nullptr) {
            HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kSplashClass, "Strokon3D MAX Plugin",
                                          WS_POPUP | WS_VISIBLE, 50, 65,
                                          kSplashWidth + 2 * GetSystemMetrics(SM_CXBORDER),
                                          kSplashHeight + 2 * GetSystemMetrics(SM_CYBORDER), nullptr, nullptr,
                                          instance, nullptr);
            if (window != nullptr) {
                ShowWindow(window, SW_SHOWNOACTIVATE);
                MSG msg;
                while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            } else {
                DeleteObject(gSplashPicture);
                gSplashPicture = nullptr;
            }
        }
        UnregisterClassA(kSplashClass, instance);
    }
    // The flag falls before the event is set, so a waiter woken by the event already finds
    // SplashRunning false.
    gSplashRunning = false;
    SetEvent(gSplashDone);
    // The thread's code lies in the module: let go of it and end in one step.
    if (pinned != nullptr)
        FreeLibraryAndExitThread(pinned, 0);
}

}  // namespace

LRESULT CALLBACK SplashWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        gSplashTicks = 0;
        SetTimer(hwnd, kSplashTimer, 2000, nullptr);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, gSplashPicture);
        BitBlt(dc, 0, 0, kSplashWidth, kSplashHeight, memory, 0, 0, SRCCOPY);
        // The picture must leave the memory context, since WM_DESTROY can only delete a bitmap
        // that no context holds.
        SelectObject(memory, old);
        DeleteDC(memory);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_TIMER:
        // The first tick only counts: the picture stays about four seconds.
        if (++gSplashTicks >= 2) {
            KillTimer(hwnd, kSplashTimer);
            DestroyWindow(hwnd);
        }
        return 0;
    case WM_DESTROY:
        DeleteObject(gSplashPicture);
        gSplashPicture = nullptr;
        // Ends the message loop in SplashThread, which then unregisters the class and signals its
        // end.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

void StartSplash()
{
    if (gSplashDone == nullptr)
        gSplashDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HMODULE pinned = nullptr;
    // This flag alone also raises the module's reference count; the thread gives the reference
    // back as it exits.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&SplashThread), &pinned);
    // Event and flag are prepared before the thread starts; done afterwards, they could overwrite
    // the end state of a thread that had already finished.
    ResetEvent(gSplashDone);
    gSplashRunning = true;
    // No thread will report back after a failed start, so the flag, event and reference are put
    // right here.
    if (_beginthread(SplashThread, 0, pinned) == uintptr_t(-1)) {
        gSplashRunning = false;
        SetEvent(gSplashDone);
        if (pinned != nullptr)
            FreeLibrary(pinned);
    }
}

bool SplashRunning()
{
    return gSplashRunning.load();
}

bool WaitForSplash(DWORD ms)
{
    // A splash that never started counts as ended. With ms at 0 the wait below only polls.
    if (!gSplashRunning.load())
        return true;
    return gSplashDone != nullptr && WaitForSingleObject(gSplashDone, ms) == WAIT_OBJECT_0;
}

void ShowAboutBox(HWND owner, HINSTANCE instance)
{
    DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutDlgProc, 0);
}

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetUpLinkControl(dialog);
        return TRUE;
    case WM_DESTROY:
        ReleaseLinkControl(dialog);
        return FALSE;
    case WM_SETCURSOR:
        SetLinkCursor(dialog);
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // For this message the dialog manager takes the return value itself as the background
        // brush, not as a handled flag.
        return ColourLinkControl(wParam, lParam);
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_WEB_LINK) {
            OpenWebPage(dialog);
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
