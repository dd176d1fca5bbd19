/*
 * Hands out a static table that pairs each filter's number with its creator, and takes the count
 * from the array's size so that both always agree.
 */
#include "effects/distortion/DistortionFilterCatalogue.h"

#include "effects/bulge/BulgeFilter.h"
#include "effects/ripple/RippleFilter.h"
#include "effects/wave/WaveFilter.h"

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
    return kEntries;
}
