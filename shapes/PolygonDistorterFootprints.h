// The area sampler of the polygon distorter over a run of a strip's columns at once: the four
// source corners of every column from the strip's two edges, their bounding footprints widened
// towards a pixel, and each footprint's average, as ResampleSpanFixed gives it.
#pragma once
#include "shapes/PixRow.h"

#include <cstdint>

class PolygonDistorterFootprints {
public:
    static const int kRun = 64;

    // One bounding edge of the strip: destination columns and source points at its top and bottom.
    struct Edge {
        float columnTop;
        float columnBottom;
        float sourceVTop;
        float sourceHTop;
        float sourceVBottom;
        float sourceHBottom;
    };

    // Each step runs on AVX2 where the processor has it and LanesInUse allows, eight columns to a
    // register; the SSE2 forms are public for the tests.
    static int32_t LanesInUse();
    // Holds every step to the SSE2 forms (4) or lets AVX2 take them again (8), for the benches.
    static void SetLaneLimitForTest(int32_t lanes);

    // Source points where the column sides x[0 .. count) meet the strip's top and bottom, between
    // the left edge l and the right edge r; count is rounded up to a multiple of 4, so every array
    // holds that many.
    static void SideSources(const Edge& l, const Edge& r, const float* x, int count, float* topV, float* topH,
                            float* bottomV, float* bottomH);
    static void SideSourcesSse2(const Edge& l, const Edge& r, const float* x, int count, float* topV, float* topH,
                                float* bottomV, float* bottomH);

    // Footprint of each column from its corners (left top, left bottom, right top, right bottom):
    // the corners kept inside the source, their bounding box in 16.16 widened towards one pixel
    // and the box itself as a cell {v, dv, h, dh}. count as above.
    struct Corners {
        const float* v[4];
        const float* h[4];
    };
    struct Boxes {
        int32_t hStart[kRun];
        int32_t hSpan[kRun];
        int32_t vStart[kRun];
        int32_t vSpan[kRun];
        float v[kRun];
        float dv[kRun];
        float h[kRun];
        float dh[kRun];
    };
    static void Footprints(const Corners& corners, int count, int32_t sourceWidth, int32_t sourceHeight, Boxes* boxes);
    static void FootprintsSse2(const Corners& corners, int count, int32_t sourceWidth, int32_t sourceHeight,
                               Boxes* boxes);

    // ResampleSpanFixed's result for each of the first count boxes (opaque black for an empty one).
    static void Averages(const PixRow& rows, const Boxes& boxes, int count, uint32_t* pixels);
    static void AveragesSse2(const PixRow& rows, const Boxes& boxes, int count, uint32_t* pixels);

private:
    static void FootprintsFrom(int first, const Corners& corners, int count, int32_t sourceWidth,
                               int32_t sourceHeight, Boxes* boxes);
};
