// The run averaging's AVX2 form: call it only when ProcessorHasAvx2() says so.
#pragma once
#include "shapes/PolygonDistorterFootprints.h"

#include <cstdint>

// Averages the first count boxes that are narrow and inside their rows, two footprints to a
// register, as PolygonDistorterFootprints::Averages gives them; returns the bit set of the boxes
// it left (bit k for box k), which the caller averages the SSE2 way.
uint64_t AverageNarrowFootprintsAvx2(const PixRow& rows, const PolygonDistorterFootprints::Boxes& boxes, int count,
                                     uint32_t* pixels);

// SideSources and Footprints of the first count rounded down to eight columns, eight to a
// register; each returns how many it did, and the caller does the rest the SSE2 way.
int SideSourcesAvx2(const PolygonDistorterFootprints::Edge& l, const PolygonDistorterFootprints::Edge& r,
                    const float* x, int count, float* topV, float* topH, float* bottomV, float* bottomH);
int FootprintsAvx2(const PolygonDistorterFootprints::Corners& c, int count, int32_t sourceWidth,
                   int32_t sourceHeight, PolygonDistorterFootprints::Boxes* boxes);
