// Which faces a sphere or cylinder draws: the outside (channel 1) when its channel is on, the
// inside (face 2) unless the closed, opaque outside hides it.
#pragma once
#include <cstdint>

class BaseShape;

struct CurvedFaces {
    bool outside = false;
    bool inside = false;
    int32_t mode = 0;  // 0 outside only, 1 inside only, 2 both (meaningless when neither)
};

// wrapParam: the shape's wrap percentage (100 closes the surface); tilted: the surface is tipped
// so that its inside shows (the cylinder's tumble).
CurvedFaces ChooseCurvedFaces(BaseShape& shape, int32_t wrapParam, bool tilted);
