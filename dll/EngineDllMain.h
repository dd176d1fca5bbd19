// The work of the engine library's entry point, apart from DllMain so that it can be called alone.
#pragma once
#include <windows.h>

// Process attach: the module becomes the engine's instance and resource module, the libraries are
// connected, set-up calls get the editing application, and the answer is TRUE. Any other reason: nothing, and FALSE. Nothing else is made at
// load: no thread, window or file.
BOOL EngineDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
