// The catalogue rows of the filters this folder drives: Ripple (4), Wave (5) and Bulge (6). The
// catalogue's table sits in a lower layer; the engine's installer puts these creators into it at
// load.
#pragma once
#include "engine/FilterCatalogue.h"

#include <cstdint>

// The three rows; count receives 3.
const FilterCatalogueEntry* DistortionFilterEntries(int32_t* count);
