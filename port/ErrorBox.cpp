// The platform error box and the process-wide parent window.
#include "port/ErrorBox.h"
#include "port/StThreadWindowsHeld.h"

HWND MainWindowHandle = nullptr;

void ShowApiError(int32_t error)
{
    if (error == 0)
        return;
    char* text = nullptr;
    // Without IGNORE_INSERTS a system text holding %1 would read arguments that were never passed.
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, DWORD(error), 0x0400, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    {
        StThreadWindowsHeld held(MainWindowHandle);
        MessageBoxA(MainWindowHandle, text != nullptr ? text : "", "ZFX API Error", MB_ICONINFORMATION);
    }
    if (text != nullptr)
        LocalFree(text);
}
