// Entry point of the engine library ZelkoFX.dll: the module is its own resource file.
#include "hosts/EngineServices.h"
#include "port/MemoryHandles.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        SetModuleInstance(instance);
        SetResourceModule(instance);
        // Only function pointers are stored: safe under the loader lock.
        InstallEngineServices();
    }
    return TRUE;
}
