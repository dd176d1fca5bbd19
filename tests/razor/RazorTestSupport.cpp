/*
 * Defines the pass log's shared state and a one-entry catalogue whose factory builds the logging
 * filter or throws on demand. A scoped object swaps that catalogue in and puts the previous one
 * back. Engine services are installed during static initialisation.
 */
#include "tests/razor/RazorTestSupport.h"

#include "hosts/EngineServices.h"

#include <new>

std::vector<PassLogFilter::Pass> PassLogFilter::passes;
bool PassLogFilter::throwOnCreate = false;

namespace {

BaseFilter* CreatePassLog(Host* host, Stream* stream, BaseTrack* owner)
{
    if (PassLogFilter::throwOnCreate)
        throw std::bad_alloc();
    return new PassLogFilter(host, stream, owner);
}

const FilterCatalogueEntry kEntries[] = {{PassLogFilter::kNumber, CreatePassLog}};
const FilterCatalogue kCatalogue(kEntries, 1);

}  // namespace

PassLogCatalogue::PassLogCatalogue() : mPrevious(FilterCatalogue::Install(&kCatalogue))
{
    PassLogFilter::passes.clear();
    PassLogFilter::throwOnCreate = false;
}

PassLogCatalogue::~PassLogCatalogue()
{
    // The logged passes stay readable here; the next constructor clears them.
    FilterCatalogue::Install(mPrevious);
    PassLogFilter::throwOnCreate = false;
}

namespace {

// The engine library connects its parts when it is loaded; this program links them itself.
const bool gServicesInstalled = (InstallEngineServices(), true);

}  // namespace
