#include "particles/ParticleFilterCatalogue.h"

#include "particles/ParticleFilter.h"
#include "particles/ScatterFilter.h"

#include <new>

namespace {

// A new filter starts from its class's settings; one read from a stream has exactly the saved ones.
template <class F>
BaseFilter* Create(Host* host, Stream* stream, BaseTrack* owner)
{
    F* filter = new (std::nothrow) F(host, stream, owner);
    if (filter != nullptr && stream == nullptr)
        filter->ResetParams();
    return filter;
}

const FilterCatalogueEntry kEntries[] = {
    {36, Create<ParticleFilter>},
    {37, Create<ScatterFilter>},
    {41, Create<BasicParticleFilter>},
};

}  // namespace

const FilterCatalogueEntry* ParticleFilterEntries(int32_t* count)
{
    *count = int32_t(sizeof(kEntries) / sizeof(kEntries[0]));
    return kEntries;
}
