// The walk the three linear keys share: each source row is copied into the same destination row,
// the pixels inside the key region keyed by a factor table and the rest "elsewhere": copied as
// they are, or with alpha 0 when elsewhere is transparent. The region is the rectangle of columns
// trunc(left) .. trunc(right) - 1 and rows trunc(top) .. trunc(bottom) (both included), or the
// oval inscribed in it (a rectangle again when less than a pixel wide or high); an outside region
// keys the rest of the image instead. Where the keyed span starts and ends is decided once a row.
//
// Rows run in line groups on the host's pool when there is one. The host's abort check is polled
// before rows 0, 64, 128 ... on the calling thread, and between the groups on the pool; an answer
// with non-zero low 16 bits stops the walk, the rows from there on keeping the destination's
// pixels.
#pragma once
#include "base/Host.h"
#include "filters/keys/KeyArithmetic.h"
#include "imaging/PixWorld.h"
#include "imaging/RowGroupRun.h"

#include <cmath>
#include <cstdint>

enum : uint8_t { kRegionInsideRect = 0, kRegionOutsideRect = 1, kRegionInsideOval = 2, kRegionOutsideOval = 3 };

// Copies n pixels; with transparent set their alpha becomes 0.
inline void FillElsewhereSpan(const uint32_t* source, uint32_t* destination, int32_t n, uint8_t transparent)
{
    if (transparent != 0) {
        for (int32_t i = 0; i < n; ++i)
            destination[i] = source[i] & 0x00FFFFFFu;
    } else {
        for (int32_t i = 0; i < n; ++i)
            destination[i] = source[i];
    }
}

struct KeyRegion {
    int32_t left, top, right, bottom;  // truncated edges
    bool inside;
    bool oval;
    float rx, ry, cx, cy, ry2;

    KeyRegion(float l, float t, float r, float b, uint8_t region)
    {
        left = TruncSaturated(l);
        top = TruncSaturated(t);
        right = TruncSaturated(r);
        bottom = TruncSaturated(b);
        inside = region == kRegionInsideRect || region == kRegionInsideOval;
        // Edges from a damaged block may lie anywhere; the differences are kept in 64 bits.
        oval = (region == kRegionInsideOval || region == kRegionOutsideOval) && int64_t(right) - left >= 1 &&
               int64_t(bottom) - top >= 1;
        rx = ry = cx = cy = ry2 = 0.0f;
        if (oval) {
            ry = float(bottom - top) * 0.5f;
            rx = float(right - left) * 0.5f;
            cx = float(right + left) * 0.5f;
            cy = float(top + bottom) * 0.5f;
            ry2 = ry * ry;
        }
    }

    // The keyed span of row y (from xs up to but not including xe), before clipping to the row.
    void Span(int32_t y, int32_t* xs, int32_t* xe) const
    {
        if (!oval) {
            *xs = left;
            *xe = right;
            return;
        }
        const float dy = float(y) - cy;
        const float t = 1.0f - dy * dy / ry2;
        const float half = t > 0.0f ? float(std::sqrt(t)) * rx : 0.0f;
        *xs = TruncSaturated(cx - half);
        *xe = TruncSaturated(cx + half);
    }
};

// One row from its source: keySpan(source, destination, n) keys n pixels.
template <class KeySpan>
void WalkKeyRow(const KeyRegion& region, const uint32_t* s, uint32_t* d, int32_t width, int32_t y,
                uint8_t elsewhereTransparent, KeySpan& keySpan)
{
    const bool rowInside = y >= region.top && y <= region.bottom;
    if (!rowInside) {
        if (region.inside)
            FillElsewhereSpan(s, d, width, elsewhereTransparent);
        else
            keySpan(s, d, width);
        return;
    }
    int32_t xs, xe;
    region.Span(y, &xs, &xe);
    // Every span ends inside the row: a span that ends before the cursor does nothing.
    const int32_t start = xs < 0 ? 0 : (xs > width ? width : xs);
    const int32_t end = xe < start ? start : (xe > width ? width : xe);
    if (region.inside) {
        FillElsewhereSpan(s, d, start, elsewhereTransparent);
        keySpan(s + start, d + start, end - start);
        FillElsewhereSpan(s + end, d + end, width - end, elsewhereTransparent);
    } else {
        keySpan(s, d, start);
        FillElsewhereSpan(s + start, d + start, end - start, elsewhereTransparent);
        keySpan(s + end, d + end, width - end);
    }
}

// The whole walk of source into destination (one size). False when the row groups could not be
// had (the alert was shown and nothing was keyed).
template <class KeySpan>
bool WalkKeyRegion(Host* host, PixWorld* source, PixWorld* destination, float left, float top, float right,
                   float bottom, uint8_t region, uint8_t elsewhereTransparent, KeySpan& keySpan)
{
    if (source == nullptr || destination == nullptr || !source->HasPixels() || !destination->HasPixels())
        return true;
    const int32_t width = destination->Width() < source->Width() ? destination->Width() : source->Width();
    const int32_t height = destination->Height() < source->Height() ? destination->Height() : source->Height();
    if (width <= 0 || height <= 0)
        return true;
    const KeyRegion shape(left, top, right, bottom, region);
    return RunRowGroups(host, destination, source, [&](RowGroupWorker& worker, int32_t first, int32_t last) {
        for (int32_t y = first; y <= last && y < height; ++y) {
            if (worker.StopRequested(y))
                return;
            WalkKeyRow(shape, source->PixelRow(y), destination->PixelRow(y), width, y, elsewhereTransparent,
                       keySpan);
        }
    });
}
