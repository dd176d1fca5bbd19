// The explicit registration call of hosted plug-in filters: a program that loads the engine names a
// plug-in DLL by its full path, its filter number and its match name. Nothing is searched for. Its
// counterpart, the shutdown call, is made by that program before it frees the engine: the plug-ins
// get their global set-down and are freed there, outside the loader lock.
#include "aehost/PluginRegistry.h"

#include <windows.h>

extern "C" int __cdecl zfxRegisterHostedPlugin(int moduleId, const char* path, const char* displayName,
                                               const char* matchName, const char* entryName)
{
    try {
        if (moduleId < 1 || moduleId > 255 || path == nullptr || matchName == nullptr || entryName == nullptr)
            return 0;
        HostedPluginRegistration registration{uint8_t(moduleId), path, displayName, matchName, entryName, 0};
        return RegisterHostedPlugin(registration) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

extern "C" void __cdecl zfxUnloadHostedPlugins()
{
    try {
        UnloadHostedPlugins();
    } catch (...) {
    }
}
