#include "dll/EngineDllMain.h"

#include "editor/app/RunEditorApplication.h"
#include "hosts/EngineServices.h"
#include "port/MemoryHandles.h"

BOOL EngineDllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    // Under the loader lock nothing may call into another module or free one: hosted plug-ins get
    // their set-down from the explicit shutdown entry (zfxUnloadHostedPlugins), never from here. A
    // library unloaded without it leaves their modules loaded until the process ends.
    if (reason != DLL_PROCESS_ATTACH)
        return FALSE;  // the system ignores the answer to the other reasons
    SetModuleInstance(instance);
    SetResourceModule(instance);
    // Only function pointers are stored: safe under the loader lock.
    InstallEngineServices();
    // Set-up calls run the editing application; only pointers are stored here too.
    InstallEditorApplication();
    return TRUE;
}
