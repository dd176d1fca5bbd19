// The table of hosted plug-in DLLs. A module is loaded once, by its full path, on the first
// resolution of an entry that names it, and stays loaded until the hosting is unloaded.
#pragma once
#include "media/FileSpec.h"
#include <cstdint>
#include <windows.h>

struct PluginModule {
    FileSpec file;
    HMODULE handle = nullptr;
};

// -1 gives null; any other index outside the table throws LException 'asrt'.
PluginModule* GetPluginModule(int32_t index);
// Loads the DLL unless it is loaded. Only a full path is loaded (a drive or network path): an
// empty or relative one, and a DLL that does not load, throw LException 'asrt'.
void LoadPluginModule(PluginModule* module);
void FreePluginModule(PluginModule* module);
bool IsPluginModuleLoaded(const PluginModule* module);
// The index of the module for the path, added when the table has none.
int32_t AddPluginModule(const FileSpec& file);
int32_t CountPluginModules();
// Frees every loaded module and empties the table.
void ClearPluginModules();
// A path that names its drive or server: "X:\..." or "\\server\...".
bool IsFullPluginPath(const char* path);
