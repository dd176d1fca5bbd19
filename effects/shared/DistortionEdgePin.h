// Holds chosen edges (or the centre lines) of an image in place under a distortion: one weight per
// destination row line and one per column line, 0 (pinned) to 65535 (free); a mapped point's
// displacement is scaled by the product of its row's and its column's weight.
#pragma once
#include "imaging/SamplerScratch.h"

#include <cstdint>

// Pin modes as the filters store them (menu item n is mode n - 1; 3 and 8 are separators).
enum : uint8_t {
    kPinNone = 0,
    kPinAllEdges = 1,
    kPinCenter = 2,
    kPinLeft = 4,
    kPinTop = 5,
    kPinRight = 6,
    kPinBottom = 7,
    kPinHorizontal = 9,
    kPinVertical = 10,
};

// The ramp from a pinned line: linear up to the knee, then a parabola reaching 1 with zero slope
// at the ramp's length.
struct EdgeRamp {
    float length = 0;
    float knee = 0;
    float slope = 0;
    float curve = 0;

    void Set(float rampLength, float kneeFraction);
    // The 0..65535 weight of a line at distance d from the pinned line.
    int32_t Weight(float d) const;
};

class DistortionEdgePin {
public:
    enum WeightType { kFree = 0, kBothEnds = 1, kCentre = 2, kStart = 3, kEnd = 4 };

    // rows and columns are the destination's height and width; modes without weights (the
    // separators, values above 10) pin nothing. Throws std::bad_alloc when memory runs out.
    DistortionEdgePin(uint8_t pinMode, int32_t rows, int32_t columns, float edgeFraction);
    virtual ~DistortionEdgePin();

    // weights[0 .. n] for a line count n.
    static void FillWeights(int32_t type, int32_t n, int32_t* weights, float edgeFraction);

    // Scales the point's displacement from the grid point (row, column) by the two weights.
    void PinPoint(int32_t row, int32_t column, MappedPoint* point) const
    {
        const uint32_t w = (uint32_t(rowWeights[row]) * uint32_t(columnWeights[column])) >> 20;
        point->v = PinCoordinate(point->v, row << 8, w);
        point->h = PinCoordinate(point->h, column << 8, w);
    }
    // PinPoint of points[from .. to - 1], grid row `row` and columns from .. to - 1 (at most
    // columns + 1), each v halved first when `halve` is set (a field map's rows).
    void PinSpan(int32_t row, int32_t from, int32_t to, MappedPoint* points, bool halve) const;
    // base + ((coordinate - base) >> 4) * w >> 8, the product in 64 bits so far-flung points
    // cannot overflow it.
    static int32_t PinCoordinate(int32_t coordinate, int32_t base, uint32_t w)
    {
        const int64_t offset = int64_t(coordinate) - base;
        // Within 32768 pixels (the usual case) the product fits 32 bits.
        if (offset > -(int64_t(1) << 23) && offset < (int64_t(1) << 23))
            return base + (((int32_t(offset) >> 4) * int32_t(w)) >> 8);
        return int32_t(int64_t(base) + ((int64_t(offset >> 4) * int64_t(w)) >> 8));
    }

    int32_t rows;
    int32_t columns;
    int32_t* rowWeights;     // rows + 1 entries
    int32_t* columnWeights;  // columns + 1 entries

    DistortionEdgePin(const DistortionEdgePin&) = delete;
    DistortionEdgePin& operator=(const DistortionEdgePin&) = delete;
};
