// The creators of the particle filters' catalogue rows (36, 37 and 41), which the engine puts into
// the filter catalogue at load.
#pragma once
#include "engine/FilterCatalogue.h"

#include <cstdint>

const FilterCatalogueEntry* ParticleFilterEntries(int32_t* count);
