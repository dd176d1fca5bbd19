// Keyers that write an alpha matte from a key colour, and the matte and bevel kernels beside them.
// All work in place on the whole world, on the caller's thread. Key colours are pixel values
// (B, G, R, A in memory); only B, G and R are used.
#pragma once
#include "imaging/AlphaCleanUpRows.h"
#include "imaging/BevelRows.h"
#include "imaging/GrowShrinkAlpha.h"
#include "imaging/PixWorld.h"
#include <cstdint>

// Alpha 0 where |dR| + |dG| + |dB| <= 6 x trunc(tolerance), else 255; invert swaps them.
void RGBDifferenceKeyRows(PixWorld& world, uint32_t key, float tolerance, bool invert);

// Undoes the mixing of semi-transparent pixels with a matte colour; changes only B, G and R,
// and leaves alpha 0 and 255 pixels alone.
void PremultAlphaKeyRows(PixWorld& world, uint32_t matte);

// Alpha 0 where the colour vector's length is within tolerance percent of the key's, else 255.
void LumaKeyRows(PixWorld& world, uint32_t key, float tolerance, bool invert);

// Alpha 0 where R^2 + G^2 + B^2 is below the key's, else 255.
void LumaDarkerKeyRows(PixWorld& world, uint32_t key, bool invert);
