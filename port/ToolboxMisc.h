// Mouse, keyboard-queue, clock and sound queries of the Toolbox, and the two stock alerts, on the
// Win32 cursor, timer, message-queue, sound and message-box calls.
#pragma once
#include "port/MacTypes.h"
#include <windows.h>

// Cursor position in screen coordinates.
void GetMouse(Point* where);
// True while the left mouse button is down.
Boolean Button();
// Double-click time in milliseconds (event times are milliseconds too).
uint32_t GetDblTime();
// Height of a menu bar.
int16_t GetMBarHeight();
// True when any message waits for this thread; the record receives it, nothing is removed.
// The mask does not filter.
Boolean EventAvail(uint16_t mask, MSG* event);

// Sixtieths of a second since start, from the millisecond counter (wraps with it).
uint32_t TickCount();
// The conversion TickCount applies: milliseconds times the single-precision 0.06, truncated.
uint32_t TicksFromMilliseconds(uint32_t milliseconds);
// Does nothing and writes nothing.
void Delay(uint32_t ticks, uint32_t* finalTicks);

// The warning beep.
void SysBeep(int16_t duration);
// What SysBeep plays (the system's warning sound unless replaced); answers the previous one.
typedef void (*BeepSound)();
BeepSound SetBeepSound(BeepSound sound);

// The stock alerts: a fixed text under "Alert Box" (warning icon) or "Caution Box" (information
// icon), owned by the engine's main window; the id and filter are not used. Answer the box's
// result.
int16_t Alert(int16_t alertId, void* filter);
int16_t CautionAlert(int16_t alertId, void* filter);
