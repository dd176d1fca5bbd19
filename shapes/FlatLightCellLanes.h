// The centres of a flat face's cells carried into space many at a time, each lane by the one-cell
// mapping's steps in its order (no fused or approximate steps), so every coordinate comes out as
// FlatLight::MapToSpace gives it, bit for bit. The AVX2 form's file reads plain data only.
#pragma once
#include <cstdint>

// A flat face's mapping as the lanes read it: the image's origin in the world rectangle and the
// transform's first three columns, row by row.
struct FlatCellMapping {
    float originV = 0;
    float originH = 0;
    float m[4][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// Cell i, from (v[i], h[i]) and dv[i] by dh[i], has its centre's place in space at (x[i], y[i],
// z[i]). Eight lanes where SurfaceLightLanesInUse gives 8, else four.
void MapFlatCells(const FlatCellMapping& mapping, const float* v, const float* dv, const float* h, const float* dh,
                  int32_t count, float* x, float* y, float* z);

// The eight-lane form, for AVX2 processors only: maps the first count - count % 8 cells and
// answers how many.
int32_t MapFlatCellsAvx2(const FlatCellMapping& mapping, const float* v, const float* dv, const float* h,
                         const float* dh, int32_t count, float* x, float* y, float* z);
