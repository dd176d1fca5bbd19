// Entry point of the engine library ZelkoFX.dll: the module is its own resource file.
#include "dll/EngineDllMain.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    return EngineDllMain(instance, reason, reserved);
}
