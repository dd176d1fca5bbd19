#include "port/WindowManager.h"
#include "port/NativeWindows.h"
#include "port/StringHelpers.h"
#include <algorithm>
#include <cstring>
#include <vector>

void SetWTitle(HWND window, ConstStr255Param title)
{
    char text[256];
    CopyPascalToC(text, title);
    SetWindowTextA(window, text);
}

void GetWTitle(HWND window, StringPtr title)
{
    char text[256] = {};
    GetWindowTextA(window, text, sizeof(text));
    CopyCToPascal(title, text);
}

int16_t FindWindowAtPoint(Point where, HWND* window)
{
    *window = WindowFromPoint(POINT{where.h, where.v});
    return *window != nullptr ? 3 : 0;
}

void MoveWindowGlobal(HWND window, int16_t h, int16_t v, Boolean front)
{
    SetWindowPos(window, nullptr, h, v, 0, 0, SWP_NOSIZE | SWP_NOZORDER | (front ? SWP_SHOWWINDOW : 0));
}

void SizeWindow(HWND window, int16_t width, int16_t height, Boolean update)
{
    SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | (update ? 0 : SWP_NOREDRAW));
}

HWND ActiveNativeWindow()
{
    return GetActiveWindow();
}

// Restacking never activates: activation would raise the window again over the one it was put
// behind. The desktop activates windows itself.
void BringToFront(HWND window)
{
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void SendBehind(HWND window, HWND behind)
{
    SetWindowPos(window, behind, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void ShowHide(HWND window, Boolean show)
{
    ShowWindow(window, show ? SW_SHOW : SW_HIDE);
}

void HiliteWindow(HWND, Boolean) {}

void GetDialogItemText(Handle text, StringPtr out)
{
    out[0] = 0;
    if (text == nullptr || text->data == nullptr)
        return;
    const int32_t size = GetMemHandleSize(text);
    const char* bytes = static_cast<const char*>(text->data);
    const size_t length = strnlen(bytes, size_t(size > 0 ? size : 0));
    out[0] = uint8_t(length > 255 ? 255 : length);
    std::memcpy(out + 1, bytes, out[0]);
}

bool IsProgramWindow(HWND window)
{
    if (window == nullptr || !IsWindow(window))
        return false;
    // Windows of other processes may share the class name; they are not ours.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId())
        return false;
    char name[256] = {};
    if (GetClassNameA(window, name, sizeof(name)) == 0)
        return false;
    return GetWindowClassAtom(name) != 0;
}

static BOOL CALLBACK AddProgramWindow(HWND window, LPARAM list)
{
    try {
        if (IsProgramWindow(window))
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

// The program's windows in stacking order, read in one call. While one thread made them all, only
// its windows are read: asking about each window of the other programs on the desktop cost more
// than the rest of the walk.
static std::vector<HWND> ProgramWindowsInOrder()
{
    std::vector<HWND> windows;
    const DWORD thread = ProgramWindowThread();
    if (thread == 0 || thread == kManyWindowThreads)
        EnumWindows(AddProgramWindow, reinterpret_cast<LPARAM>(&windows));
    else
        EnumThreadWindows(thread, AddProgramWindow, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// One step from a program window (the first one when origin is null), in one reading of the
// list. Walking window by window is not safe: other programs' windows come and go under the walk,
// and a window being destroyed is out of the list while its handle still answers, so a step from
// it can find nothing although the list goes on.
static HWND StepInList(HWND origin, UINT direction)
{
    const std::vector<HWND> windows = ProgramWindowsInOrder();
    if (origin == nullptr)
        return windows.empty() ? nullptr : windows.front();
    auto at = std::find(windows.begin(), windows.end(), origin);
    if (at == windows.end())
        return nullptr;
    if (direction == GW_HWNDNEXT)
        return at + 1 != windows.end() ? at[1] : nullptr;
    return at != windows.begin() ? at[-1] : nullptr;
}

HWND FirstProgramWindow()
{
    return StepInList(nullptr, GW_HWNDNEXT);
}

HWND GetNextProgramWindow(HWND window)
{
    return window != nullptr ? StepInList(window, GW_HWNDNEXT) : nullptr;
}

HWND GetPreviousProgramWindow(HWND window)
{
    return window != nullptr ? StepInList(window, GW_HWNDPREV) : nullptr;
}

HWND LastProgramWindow()
{
    const std::vector<HWND> windows = ProgramWindowsInOrder();
    return windows.empty() ? nullptr : windows.back();
}
