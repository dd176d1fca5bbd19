// Filters 27 to 35 that are not keys: MultiTone (27), the pixel noises (31 to 34) and Posterize
// (35). The particle filters (36, 41) and Scatterize (37) live with the particle engine they drive.
#pragma once
#include "engine/BaseFilter.h"
#include "filters/renders/MultiToneFilter.h"
#include "filters/renders/PixelNoiseFilters.h"
#include "filters/renders/PosterizeFilter.h"
