// The key filters of the catalogue: Make Alpha Key (18), Chroma Key (19), the simple keys (20 to
// 23), Clean Up Alpha (24) and the linear keys (28 to 30).
#pragma once
#include "filters/keys/AlphaCleanUpFilter.h"
#include "filters/keys/ChromaKeyFilter.h"
#include "filters/keys/LinearKeyFilters.h"
#include "filters/keys/MakeAlphaFilter.h"
#include "filters/keys/SimpleKeyFilters.h"
