#include "dll/EngineDllMain.h"

#include "hosts/EngineServices.h"
#include "port/MemoryHandles.h"

BOOL EngineDllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason != DLL_PROCESS_ATTACH)
        return FALSE;  // the system ignores the answer to the other reasons
    SetModuleInstance(instance);
    SetResourceModule(instance);
    // Only function pointers are stored: safe under the loader lock.
    InstallEngineServices();
    return TRUE;
}
