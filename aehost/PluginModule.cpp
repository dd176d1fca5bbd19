/*
 * Keeps the plug-in DLLs in a table and names them by index. AddPluginModule records a path
 * without loading it, GetPluginModule turns the index back into a module, and LoadPluginModule
 * fills in its handle when first needed. Entries are not removed singly, so an index stays good
 * until ClearPluginModules empties the table.
 */
#include "aehost/PluginModule.h"

#include "port/LException.h"
#include <memory>
#include <vector>

namespace {

std::vector<std::unique_ptr<PluginModule>>& Modules()
{
    // Held by pointer so that a PluginModule keeps its address when the vector grows.
    static std::vector<std::unique_ptr<PluginModule>> modules;
    return modules;
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

}  // namespace

bool IsFullPluginPath(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return false;
    const char c = path[0];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    // The tests stop at the terminating zero, so short text is not read past its end. "C:plug.dll"
    // fails because path[2] is 'p': such a path depends on the drive's current folder.
    if (letter && path[1] == ':' && IsSeparator(path[2]))
        return true;
    return IsSeparator(path[0]) && IsSeparator(path[1]) && path[2] != 0 && !IsSeparator(path[2]);
}

PluginModule* GetPluginModule(int32_t index)
{
    if (index == -1)
        return nullptr;
    // The cast makes other negative indexes large: -2 becomes 4294967294 and fails the same test.
    if (uint32_t(index) >= Modules().size())
        throw LException('asrt');
    return Modules()[size_t(index)].get();
}

void LoadPluginModule(PluginModule* module)
{
    if (module == nullptr || module->handle != nullptr)
        return;
    const char* path = module->file.GetPath();
    // A bare or relative name would be searched for along the DLL path.
    if (!IsFullPluginPath(path))
        throw LException('asrt');
    // Beside the full path, the plug-in's own folder is searched for the DLLs it needs.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // The error mode is process-wide, so it is put back before the throw below.
    SetErrorMode(oldMode);
    if (handle == nullptr)
        throw LException('asrt');
    module->handle = handle;
}

void FreePluginModule(PluginModule* module)
{
    if (module != nullptr && module->handle != nullptr) {
        FreeLibrary(module->handle);
        module->handle = nullptr;
    }
}

bool IsPluginModuleLoaded(const PluginModule* module)
{
    return module != nullptr && module->handle != nullptr;
}

int32_t AddPluginModule(const FileSpec& file)
{
    std::vector<std::unique_ptr<PluginModule>>& modules = Modules();
    for (size_t i = 0; i < modules.size(); ++i) {
        // Letter case is ignored, so "C:\A.dll" and "c:\a.dll" share one index and one handle.
        if (lstrcmpiA(modules[i]->file.GetPath(), file.GetPath()) == 0)
            return int32_t(i);
    }
    std::unique_ptr<PluginModule> module(new PluginModule);
    module->file = file;
    modules.push_back(std::move(module));
    return int32_t(modules.size() - 1);
}

int32_t CountPluginModules()
{
    return int32_t(Modules().size());
}

void ClearPluginModules()
{
    std::vector<std::unique_ptr<PluginModule>>& modules = Modules();
    // PluginModule has no destructor that frees its DLL, so the handles must go before the
    // entries.
    for (std::unique_ptr<PluginModule>& module : modules)
        FreePluginModule(module.get());
    modules.clear();
}
