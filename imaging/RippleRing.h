// One ring of the ripple surface: a rotated ellipse about a centre, profiled as the span of columns
// it covers at each vertical distance from the centre, limited to the columns of the image.
#pragma once
#include <cstdint>

#include "port/MacTypes.h"

class PixWorld;

// Span values are column offsets from the centre shifted by imageWidth (0 .. 2W). The row below
// the centre (v + i) reads the profile mirrored through the middle of the centre pixel, which is
// why its clamp differs from the row above: column j is grid column j - (W - h) above and
// (W + h + 1) - j below.
struct RippleRing {
    Point centre;
    uint8_t doubleRows;   // one video field: distances count twice
    float radius;         // semi-axis along (sin angle, cos angle) in (column, row) terms
    float aspect;         // other semi-axis / radius
    float angle;          // degrees
    int32_t count;        // max(v, H - 1 - v) + 1
    int32_t imageHeight;
    int32_t imageWidth;
    int32_t* spanLow;
    int32_t* spanHigh;
    uint8_t* spanValid;
    uint8_t ok;
};

// Stores the arguments and allocates the three arrays; on any failure all are freed and ok is 0.
RippleRing* InitRippleRing(RippleRing* ring, const Point* centre, uint8_t doubleRows, const PixWorld* image,
                           float radius, float aspect, float angle);
// Fills the profile; nothing when the ring is not ok. gSineTable must be built.
void BuildRippleRingProfile(RippleRing* ring);
// For the ring's owner: frees the three arrays.
void FreeRippleRing(RippleRing* ring);
