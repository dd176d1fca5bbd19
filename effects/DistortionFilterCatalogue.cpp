/*
 * Pairs the ripple, wave and bulge filter numbers with their create functions in one constant
 * table.
 */
#include "effects/DistortionFilterCatalogue.h"

#include "effects/BulgeFilter.h"
#include "effects/RippleFilter.h"
#include "effects/WaveFilter.h"

namespace {
const FilterCatalogueEntry kEntries[] = {
    {RippleFilter::kNumber, CreateRippleFilter},
    {WaveFilter::kNumber, CreateWaveFilter},
    {BulgeFilter::kNumber, CreateBulgeFilter},
};
}

const FilterCatalogueEntry* DistortionFilterEntries(int32_t* count)
{
    *count = int32_t(sizeof kEntries / sizeof kEntries[0]);
    // The table has static storage, so the pointer outlives the call.
    return kEntries;
}
