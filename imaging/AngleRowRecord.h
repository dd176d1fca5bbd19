// Row-line records of the Angle chooser: where the boundary rays cross one horizontal line of the
// image, so a pixel row can be split into whole runs of one kind before any direction is computed.
// Columns are floats on the line; pixel column c lies between c and c + 1.
#pragma once
#include <cstdint>

// Point classes, and the kinds of pixels and runs (kAngleEdge only for pixels and runs).
enum : uint8_t {
    kAngleIn = 0,    // fully chosen
    kAngleOut = 1,   // not chosen
    kAngleSoft = 2,  // per-pixel angular weight
    kAngleEdge = 3,  // soft and touching an out region: weight from the edge coverage too
};

// A run of pixels (or a point class) that lasts up to column end.
struct AngleSpan {
    uint8_t kind;
    int32_t end;
};

// kind 0 none; 1 an edge at x with the out side to its left; 2 with the out side to its right.
struct HardEdge {
    uint8_t kind;
    float x;
};

// Stretch x0..x1 of a row line in a soft band; kind 1..8 tells what lies on either side.
struct AngleRowSpan {
    uint8_t kind;
    float x0;
    float x1;
};

struct AngleRowRecord {
    uint8_t inFlag;
    uint8_t outFlag;
    uint8_t softFlag;
    int32_t spanCount;   // 0..2
    AngleRowSpan spans[2];

    // Class of the point at column c and the column where it next changes.
    void ClassifyAt(AngleSpan* out, int32_t c, int32_t width) const;
    // A hard-edge crossing with c < x <= c + 1, the first in span order.
    void FindHardEdge(HardEdge* out, int32_t c) const;
};

// The kind of a pixel from the classes of its four corners.
uint8_t CombineCornerKinds(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
