#include "tests/razor/RazorTestSupport.h"

#include "hosts/EngineServices.h"

std::vector<PassLogFilter::Pass> PassLogFilter::passes;

namespace {

BaseFilter* CreatePassLog(Host* host, Stream* stream, BaseTrack* owner)
{
    return new PassLogFilter(host, stream, owner);
}

const FilterCatalogueEntry kEntries[] = {{PassLogFilter::kNumber, CreatePassLog}};
const FilterCatalogue kCatalogue(kEntries, 1);

}  // namespace

PassLogCatalogue::PassLogCatalogue() : mPrevious(FilterCatalogue::Install(&kCatalogue))
{
    PassLogFilter::passes.clear();
}

PassLogCatalogue::~PassLogCatalogue()
{
    FilterCatalogue::Install(mPrevious);
}

namespace {

// The engine library connects its parts when it is loaded; this program links them itself.
const bool gServicesInstalled = (InstallEngineServices(), true);

}  // namespace
