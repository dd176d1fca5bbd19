// The tone curve of the multi-colour-correction filter: 256 output levels from gain g, contrast c,
// output black lo and output white hi. (0, 0, 0, 255) gives the identity.
#pragma once
#include <cstdint>

// Fills table (the filter's first lookup table). Every entry j is L(128 + (j - 128) * s) with
// L(x) = (hi - lo) * k * x / 255 + lo + 0.5 clamped to 0..255 and truncated, k = (101 + g) / (101 - g),
// s = (100 + c) / 100 for c <= 0, else 100 / (100 - c); c = 100 is a hard threshold at 128.
void BuildToneCurve(uint8_t (&table)[256], float g, float c, float lo, float hi);
