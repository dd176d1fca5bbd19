// The loader module's entry point and its one LoaderApp, made by the module's static
// initialisation before the entry point runs and destroyed after its detach step.
#include "loader/LoaderApp.h"

namespace {
LoaderApp gLoaderApp;
}

LoaderApp& TheLoaderApp()
{
    return gLoaderApp;
}

// The exit step frees the engine when the host releases the loader (reserved is null): there
// FreeLibrary only nests in the unload the system is already doing on this thread, and the
// engine's own detach takes no lock and waits for no thread. At process exit (reserved not null)
// the engine is only forgotten: the system detaches it itself, possibly already has, and other
// threads are gone, so freeing it from here could run it after its own termination.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    try {
        if (reason == DLL_PROCESS_ATTACH)
            gLoaderApp.InitInstance(instance);
        else if (reason == DLL_PROCESS_DETACH)
            gLoaderApp.ExitInstance(reserved != nullptr);
    } catch (...) {
    }
    return TRUE;
}
