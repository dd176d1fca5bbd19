// The plug-in module's one-time state: its instance handle, load count, window hook and the
// user-interface set-up, and the four library functions the host calls.
#pragma once
#include "sdk/max/ClassDesc.h"

HINSTANCE StrokonInstance();
// The entry routine's part: stores the handle and counts process attach and detach; the last
// detach removes the window hook (and gives the menu frame its own procedure back).
void StrokonDllEntry(HINSTANCE instance, DWORD reason);
// The user-interface set-up, once per process: custom and common controls, the window hook on
// the calling thread and the splash screen. Never run under the loader lock: the first
// LibClassDesc call runs it.
void EnsureUiSetUp();
bool UiSetUpDone();
int LoadCount();
HHOOK StrokonHook();

// The module's string, loaded into the one description buffer; null when it cannot be.
const char* GetResourceString(int id);

const char* LibDescriptionText();
int LibNumberClassesValue();
ClassDesc* LibClassDescFor(int i);
ULONG LibVersionValue();
