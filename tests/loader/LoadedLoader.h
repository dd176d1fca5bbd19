// One load of the loader plug-in for the life of the object: a fresh module state (error box
// flag, entry cache) each time, since the module is unloaded again at the end.
#pragma once
#include "tests/loader/RawCall.h"
#include <windows.h>
#include <string>

class LoadedLoader {
public:
    explicit LoadedLoader(const std::string& path) : mModule(LoadLibraryA(path.c_str())) {}
    ~LoadedLoader() { Free(); }
    LoadedLoader(const LoadedLoader&) = delete;
    LoadedLoader& operator=(const LoadedLoader&) = delete;

    HMODULE Module() const { return mModule; }
    FARPROC Proc(const char* name) const { return mModule ? GetProcAddress(mModule, name) : nullptr; }

    // Calls the export like a host; a missing export answers 0x7FFFFFFF without calling.
    RawCallResult Call(const char* name, uintptr_t a0 = 0, uintptr_t a1 = 0, uintptr_t a2 = 0) const
    {
        FARPROC proc = Proc(name);
        if (proc == nullptr)
            return {0x7FFFFFFF, 0};
        return RawCall3(proc, a0, a1, a2);
    }

    void Free()
    {
        if (mModule != nullptr)
            FreeLibrary(mModule);
        mModule = nullptr;
    }

private:
    HMODULE mModule;
};
