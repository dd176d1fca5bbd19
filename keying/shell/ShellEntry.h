// The keying plug-ins' entry: the DLL entry that keeps the module handle, and the one exported
// entry a Premiere-family host calls with a selector (0 render a frame, 1 set-up; others do
// nothing). Results: 0 success, 1 failure or Cancel.
#pragma once
#include <cstdint>
#include <windows.h>

namespace keying {

BOOL KeyerDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
int32_t ShellEntry(int16_t selector, void* hostRecordHandle);

// The parts of a call, also run by tests on their own.
int32_t RenderCall(void* hostRecordHandle);
int32_t SetupCall(void* hostRecordHandle);

// A task-modal box with the shell's fixed texts and captions; answers only OK.
void ShellMessage(HWND owner, const char* text, const char* caption, UINT icon);

}  // namespace keying
