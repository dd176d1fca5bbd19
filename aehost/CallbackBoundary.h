// The frame every engine callback runs its work in: the resource module is remembered and put back
// on every path, and no exception reaches the plug-in (out of memory answers -108, anything else 512).
#pragma once
#include "aehost/ScopedResourceContext.h"
#include "sdk/aefx/AEPluginInterface.h"
#include <new>

template <typename Work>
PF_Err RunGuardedCallback(Work work)
{
    try {
        ScopedResourceContext context;
        return work();
    } catch (const std::bad_alloc&) {
        return PF_Err_OUT_OF_MEMORY;
    } catch (...) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;
    }
}
