// Bevel: shades the border rings of a rectangle as if lit from one direction.
#pragma once
#include "imaging/PixWorld.h"
#include "port/MacTypes.h"

class Host;

// rect in pixel coordinates from 0 (right and bottom exclusive). size: ring count as a fraction
// of the image height (doubled in field renders); intensity: 0..1 strength of the light;
// angle: light direction in degrees. Rings go inward, on past the middle where left and right
// (or top and bottom) have crossed, until both pairs have.
void BevelRows(PixWorld& world, Host* host, Rect rect, float size, float intensity, float angle);

// Multiplies R, G and B of the ring's top row, bottom row, left column and right column, in that
// order, by their side's factor (corners get two factors); results are kept within 0..255 and
// alpha is left alone. Parts of the ring outside the image are skipped; crossed sides still shade
// their columns (rows) over an empty span.
void BevelRing(PixWorld& world, Rect rect, float left, float top, float right, float bottom);
