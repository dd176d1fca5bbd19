// Draws the rows of a curved-surface mapping in best quality from a mesh of source positions, one
// vertex per destination pixel corner (24.8 {v, h}, row first). Each destination pixel is the
// area-weighted average of the source under the bounding box of its four corners' quad. Boxes
// that cross the seam of a wrapped image are unwrapped first; quads with only some corners on the
// image are sampled with the image's clipped coverage; quads with no corner on it give
// transparent black. In tile mode (rows and columns wrapping) the source repeats both ways and
// every quad is sampled from the tile it lies on, on every row. Shared by the sphere and the
// cylinder.
//
// One SamplerScratch per row job: InitMeshResampler once, then ResampleMesh for the job's first
// row and ResampleMeshClipped for each later one (both give the same pixels), rows in order.
#pragma once
#include "imaging/SamplerScratch.h"

#include <cstdint>

class PixWorld;

enum : uint8_t {
    // wrapHandling: how columns (and rows) continue past the sampling rectangle.
    kMeshNoWrap = 0,
    kMeshWrapColumns = 1,
    kMeshWrapBoth = 3,
    // insideTest: when a corner counts as on the image.
    kMeshAllInside = 0,
    kMeshRowsInside = 2,
    kMeshRowsAndColumnsInside = 3
};

// The sampling rectangle [firstColumn, endColumn) x [firstRow, endRow) of the source, kept within
// it. ok is 0 when the flag buffers could not be had (or the rectangle is empty). The caller sets
// wrapHandling and insideTest afterwards.
void InitMeshResampler(SamplerScratch* scratch, PixWorld* source, int32_t firstColumn, int32_t firstRow,
                       int32_t endColumn, int32_t endRow, int32_t rowWidth, PixWorld* destination);

// Pixels [first, end) of one destination row from vertex rows i (upper) and i + 1 (lower); upper,
// lower and out are positioned at column first. row and the last argument are not used.
void ResampleMesh(SamplerScratch* scratch, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out,
                  int32_t row, int32_t first, int32_t end, int32_t unused);
// The same pixels, for a row whose upper vertices were the previous call's lower ones.
void ResampleMeshClipped(SamplerScratch* scratch, const MappedPoint* upper, const MappedPoint* lower, uint32_t* out,
                         int32_t row, int32_t first, int32_t end, int32_t unused);

// Coverage-weighted B, G, R, A sums of a source row over [x, x + w) (24.8), columns continuing at
// the rectangle's left when they pass its right.
void AccumulateWrappedSpan(const SamplerScratch* scratch, const uint32_t* row, int32_t x, int32_t w,
                           uint64_t sums[4]);
// The box average with columns wrapping (rows kept to the rectangle), or both wrapping.
void AccumulateQuadAreaWrapX(const SamplerScratch* scratch, int32_t x, int32_t w, int32_t y, int32_t h,
                             uint32_t* out);
void AccumulateQuadAreaWrapXY(const SamplerScratch* scratch, int32_t x, int32_t w, int32_t y, int32_t h,
                              uint32_t* out);
// A box partly above or below the rectangle, columns wrapping: colour over the covered area,
// alpha over the whole box.
void SampleWrappedEdgeSpan(const SamplerScratch* scratch, uint32_t* out, int32_t x, int32_t w, int32_t y, int32_t h,
                           uint64_t area);
