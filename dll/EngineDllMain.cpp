#include "dll/EngineDllMain.h"

#include "aehost/PluginRegistry.h"
#include "hosts/EngineServices.h"
#include "port/MemoryHandles.h"

BOOL EngineDllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // Unloaded while the process goes on: hosted plug-ins get their global set-down and are
        // freed. At process exit they may be gone already, so nothing is called then.
        try {
            UnloadHostedPlugins();
        } catch (...) {
        }
    }
    if (reason != DLL_PROCESS_ATTACH)
        return FALSE;  // the system ignores the answer to the other reasons
    SetModuleInstance(instance);
    SetResourceModule(instance);
    // Only function pointers are stored: safe under the loader lock.
    InstallEngineServices();
    return TRUE;
}
