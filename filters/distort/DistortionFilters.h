// Edge Bevel (1), the distortion filter of the catalogue kept in this folder. Ripple (4), Wave (5)
// and Bulge (6) live with the code they drive and are put into the catalogue at load
// (SetFilterRowCreator).
#pragma once
#include "engine/BaseFilter.h"
#include "filters/distort/BevelFilter.h"
