// Keeps resource look-ups in the right module while a hosted plug-in runs: remembers the current
// resource module, optionally switches to another, and puts the remembered one back on every path out.
#pragma once
#include "port/MemoryHandles.h"
#include <windows.h>

class ScopedResourceContext {
public:
    ScopedResourceContext() : mSaved(GetResourceModule()) {}
    explicit ScopedResourceContext(HINSTANCE module) : mSaved(GetResourceModule()) { SetResourceModule(module); }
    ~ScopedResourceContext() { SetResourceModule(mSaved); }
    ScopedResourceContext(const ScopedResourceContext&) = delete;
    ScopedResourceContext& operator=(const ScopedResourceContext&) = delete;

private:
    HINSTANCE mSaved;
};
