/*
 * Keeps one process-wide atomic pointer to the current table of key routines, initially the
 * engine's; a replacement is used by reference, so it must outlive every render that may call it.
 */
#include "filters/keys/KeyRenderCalls.h"

#include "filters/keys/ColorKeyTable.h"
#include "filters/keys/LumaKeyTable.h"
#include "filters/keys/TwoWayKeyTable.h"
#include "imaging/FilterMatteEdge.h"

#include <atomic>

namespace {
const KeyRenderCalls kEngineCalls = {FilterMatteEdge, LinearLumaKeyRows, LinearColorKeyRows, TwoWayKeyRows};
std::atomic<const KeyRenderCalls*> gCalls{&kEngineCalls};
}  // namespace

const KeyRenderCalls& GetKeyRenderCalls()
{
    return *gCalls.load();
}

void SetKeyRenderCallsForTest(const KeyRenderCalls* calls)
{
    gCalls.store(calls != nullptr ? calls : &kEngineCalls);
}
