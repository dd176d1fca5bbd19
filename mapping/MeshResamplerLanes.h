// The mesh resampler's eight-quad step: corner tests, boxes, widening and the usual-box sums of
// eight quads of a row at once, for processors with AVX2. The pixels are the four-quad step's.
#pragma once
#include "imaging/SamplerScratch.h"

#include <cstddef>
#include <cstdint>

// What one row's quads are tested and read against.
struct MeshRowBounds {
    const uint8_t* origin;  // the source's row 0
    ptrdiff_t step;
    int32_t top, bottom, left, right;  // 24.8
    int32_t firstColumn, firstRow, lastColumn, lastRow;
    int32_t widest, tallest;  // boxes larger cross a seam and go alone
    uint8_t insideTest;
};

// Which of the eight quads were drawn, and each corner's test, a bit a quad.
struct MeshEightMasks {
    int usual;
    int inA, inB, inC, inD;
};

// Quads k .. k + 7 of vertex rows upper and lower (k counted from both pointers): the usual boxes'
// pixels into out[0 .. 7] (the other places get a stand-in the caller overwrites) and the lower
// corners' tests into flags[0 .. 7] as 0 or 1. Built with AVX2 enabled: only once
// MeshResampleLanes has said 8.
void ResampleEightQuadsAvx2(const MeshRowBounds& bounds, const MappedPoint* upper, const MappedPoint* lower,
                            uint32_t* out, uint8_t* flags, MeshEightMasks* masks);

// The quads the row loop takes at once: 8 with AVX2 on the processor, else 4.
int32_t MeshResampleLanes();
// Test seam: at most this many (4 or 8) even where more are there.
void SetMeshResampleLaneLimitForTest(int32_t lanes);
