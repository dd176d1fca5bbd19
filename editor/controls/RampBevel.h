// The two-pixel bevel of the editor's own controls, in the framework's grey ramp: four edge lines
// (outer and inner, light top-left and dark bottom-right when raised, the other way round when
// sunken) and a 2 x 2 block of painted pixels at each corner.
#pragma once
#include "port/MacTypes.h"

// The corner blocks' ramp entries, [sunken][corner: top-left, top-right, bottom-left,
// bottom-right][row][pixel, left first].
extern const int16_t kRampBevelCorners[2][4][2][2];

// Draws the bevel of r on the current port.
void DrawRampBevel(const Rect& r, bool sunken);
