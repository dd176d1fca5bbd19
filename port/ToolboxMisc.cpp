// Mouse, clock, sound and stock-alert calls of the Toolbox on Win32.
#include "port/ToolboxMisc.h"
#include "port/ErrorBox.h"
#include "port/StThreadWindowsHeld.h"

void GetMouse(Point* where)
{
    POINT p = {};
    GetCursorPos(&p);
    where->v = int16_t(p.y);
    where->h = int16_t(p.x);
}

Boolean Button()
{
    return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
}

uint32_t GetDblTime()
{
    return GetDoubleClickTime();
}

int16_t GetMBarHeight()
{
    return int16_t(GetSystemMetrics(SM_CYMENU));
}

Boolean EventAvail(uint16_t mask, MSG* event)
{
    MSG local;
    return PeekMessageA(event != nullptr ? event : &local, nullptr, 0, 0, PM_NOREMOVE) != FALSE;
}

uint32_t TicksFromMilliseconds(uint32_t milliseconds)
{
    // The single-precision factor lies just below 0.06; the product is kept wider than a float so
    // that 1000 ms give 59 ticks rather than rounding up to 60.
    const float factor = 0.06f;
    return uint32_t(double(milliseconds) * double(factor));
}

uint32_t TickCount()
{
    return TicksFromMilliseconds(GetTickCount());
}

void Delay(uint32_t ticks, uint32_t* finalTicks)
{
}

static void WarningBeep()
{
    MessageBeep(MB_ICONWARNING);
}

static BeepSound gBeepSound = WarningBeep;

BeepSound SetBeepSound(BeepSound sound)
{
    BeepSound previous = gBeepSound;
    gBeepSound = sound != nullptr ? sound : WarningBeep;
    return previous;
}

void SysBeep(int16_t duration)
{
    gBeepSound();
}

int16_t Alert(int16_t alertId, void* filter)
{
    StThreadWindowsHeld held(MainWindowHandle);
    return int16_t(MessageBoxA(MainWindowHandle, "Something", "Alert Box", MB_ICONWARNING));
}

int16_t CautionAlert(int16_t alertId, void* filter)
{
    StThreadWindowsHeld held(MainWindowHandle);
    return int16_t(MessageBoxA(MainWindowHandle, "Something", "Caution Box", MB_ICONINFORMATION));
}
