// The host window that owns the engine's top-level windows and message boxes, and the box that
// shows a failed Win32 call by the system's own text.
#pragma once
#include <windows.h>
#include <cstdint>

// Engine-wide main-window handle: null until the editing application stores its host's parent
// window at start-up; boxes and windows without a native parent are owned by it.
extern HWND MainWindowHandle;

// Shows the system's text for a Win32 error number under "ZFX API Error"; 0 shows nothing.
void ShowApiError(int32_t error);
