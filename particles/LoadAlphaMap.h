// The particle shapes: eight masks stored as 'AMAP' resources 4000 to 4007 of the engine library,
// chosen by the filters' "Shape" option (1 to 8; 0 is the plain rectangle).
#pragma once
#include <cstdint>

class PixWorld;

// Reads the mask of the shape into the alpha bytes of map (row 0 at the top of its bounds in either
// row order; the colour bytes carry no meaning). A byte is the shape's transparency: 0 inside, 255
// outside. False, map untouched, for shape 0 or a shape without a resource.
bool LoadAlphaMap(PixWorld* map, int32_t shape);
