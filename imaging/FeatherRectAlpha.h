// Soft-edged rectangle matte: the alpha falls from opaque at an inner rectangle to transparent
// at the outer one. This is the soft crop of channels, shape tracks and the DVE border.
#pragma once
#include "imaging/PixWorld.h"
#include "port/MacTypes.h"
#include <cstdint>
#include <vector>

class Host;

// outer: pixel coordinates from 0 (right and bottom exclusive), inside the world.
// cornerStyle 0 rounds the corners, anything else keeps them square. multiply scales the existing
// alpha instead of writing it (then nothing outside the ramps changes); invert flips the ramp.
// Softness per side as a fraction of the frame height (the frame is two fields high in field
// renders, which the left and right sides take into account).
void FeatherRectAlpha(PixWorld& world, Host* host, Rect outer, int16_t cornerStyle, bool multiply,
                      bool invert, float left, float top, float right, float bottom);

// The name the track and renderer code know the soft crop by; same arguments.
inline void CompositeThroughMask(PixWorld& world, Host* host, Rect crop, int16_t rampKind,
                                 bool keepAlpha, bool invert, float left, float top, float right,
                                 float bottom)
{
    FeatherRectAlpha(world, host, crop, rampKind, keepAlpha, invert, left, top, right, bottom);
}

// One square ring of value `value` (0 at the outside of the ramp unless inverting): the ring's top
// row, bottom row, left column and right column, each only where it lies within outer.
void FeatherRingSquare(PixWorld& world, bool multiply, bool invert, const Rect& outer,
                       const Rect& ring, uint8_t value);

// One ring with corner arcs of `radius` around the inner rectangle's corners (`corners`: top-left,
// top-right, bottom-right, bottom-left as {v, h}); the straight parts stop where the arcs begin.
void FeatherRingRounded(PixWorld& world, Host* host, bool multiply, bool invert, const Rect& outer,
                        const Rect& ring, uint8_t value, int32_t radius, const Point corners[4]);

// Points of four quarter circles of `radius` (midpoint method) around the corners moved one pixel
// inward, in the order lower right, upper right, upper left, lower left; vertical offsets are
// halved in field renders. Returns the point count; none for a radius below 1.
int32_t BuildCornerArcs(int32_t radius, const Point corners[4], bool field, std::vector<Point>& out);
