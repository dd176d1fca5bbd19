// The best-quality resampler of the distortions. Each destination pixel is the quad of its four
// corners mapped into the source (24.8 points {v, h}, row first); the pixel becomes the
// coverage-weighted average of the source under the quad's bounding box, widened to at least one
// source pixel, so that magnified areas stay smooth and minified areas are averaged.
//
// All operations work on one worker's SamplerScratch (its constants over the source, its inside
// flags and edge ranges) and never allocate. A point is inside the source when 0 <= v < bottom and
// 0 <= h < right: a point on the bottom or right border is outside.
#pragma once
#include "imaging/BoxSampling.h"
#include "imaging/SamplerScratch.h"

#include <cstdint>

// Destination pixels first .. last - 1 of one row from the quads between two point rows. rowA,
// rowB and dst are positioned at column first. Records rowB's inside flags for the next row.
void SampleQuadRow(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                   int32_t row, int32_t first, int32_t last);
// The same bytes as SampleQuadRow, allowed only when the last call on this scratch sampled the row
// above (its rowB is this rowA): reuses that call's inside flags where both calls overlap.
void SampleQuadRowCached(SamplerScratch* scratch, const MappedPoint* rowA, const MappedPoint* rowB, uint32_t* dst,
                         int32_t row, int32_t first, int32_t last);

// The average of the box [left, left + width) x [top, top + height) (24.8), which lies inside the
// source and ends before its right and bottom borders.
void AccumulateQuadArea(SamplerScratch* scratch, int32_t left, int32_t width, int32_t top, int32_t height,
                        uint32_t* dst);
// Widens a box narrower or shorter than one source pixel to about one pixel, growing backwards
// only where there is room before it and forwards only where there is room after it.
void BalanceCoverage(const SamplerScratch* scratch, int32_t* left, int32_t* width, int32_t* top, int32_t* height);
// A quad with one to three corners inside: the covered part's colour, alpha over the whole box.
void SampleEdgeQuad(SamplerScratch* scratch, uint32_t* out, MappedPoint a0, MappedPoint a1, MappedPoint b0,
                    MappedPoint b1, int32_t* columnMin, int32_t* columnMax);
// The box average clipped to the source: colour divided by the covered area, alpha by the whole
// box (width and height above 0), so a box half outside is half transparent.
void SampleQuadEdgeSpan(const SamplerScratch* scratch, uint32_t* out, int32_t left, int32_t width, int32_t top,
                        int32_t height, uint64_t coveredArea);
// Coverage-weighted B, G, R, A sums of one source row over [left, left + width), clipped to the
// source's columns.
void SumRowSpan(const SamplerScratch* scratch, uint64_t sums[4], const uint32_t* row, int32_t left, int32_t width);
