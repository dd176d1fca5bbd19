// Grows or shrinks an alpha matte by a fractional number of pixels.
#pragma once
#include "imaging/PixWorld.h"
#include "port/MacTypes.h"
#include <cstdint>

class Host;

// amount: pixels in 16.16 fixed point, positive grows the matte outward, negative shrinks it.
// Whole-pixel passes first, then one pass weighted by the fraction; horizontally, then
// vertically (half the amount in field renders, a field having half the rows). Only alphas
// inside rect (pixel coordinates from 0, right and bottom exclusive) change.
void GrowShrinkAlpha(PixWorld& world, Host* host, int32_t amount, const Rect& rect);
