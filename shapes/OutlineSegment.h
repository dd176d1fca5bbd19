// One segment of a shape outline: into the image with the anti-aliased line drawer, or, when the
// image holds no pixels, with the current port's one-pixel pen.
#pragma once
#include <cstdint>

class PixWorld;

void DrawOutlineSegment(PixWorld& target, uint32_t colour, float startV, float startH, float endV, float endH);
