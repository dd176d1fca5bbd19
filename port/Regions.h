// QuickDraw regions as Win32 region handles. Coordinates are those of the port the region is
// used with; nothing here shifts them. Sources come first and the destination last, except in
// AssignRegion, whose destination comes first.
#pragma once
#include "port/MacTypes.h"
#include <windows.h>

// The QuickDraw bitmap record; only its bounds are read here.
struct BitMap {
    Ptr baseAddr;
    int16_t rowBytes;
    Rect bounds;
};

HRGN NewRegion();                       // empty; the caller frees it with DisposeRegion
void DisposeRegion(HRGN region);        // null: LException 'nilP'
void AssignRegion(HRGN destination, HRGN source);  // null destination: LException 'nilP'
void SetRectRegion(HRGN region, int16_t left, int16_t top, int16_t right, int16_t bottom);
void RectRgn(HRGN region, const Rect* rect);
void SetEmptyRgn(HRGN region);
void OffsetRegion(HRGN region, int16_t dh, int16_t dv);
// Trims the region to its bounding box moved inwards; never grows it.
void InsetRgn(HRGN region, int16_t dh, int16_t dv);
Boolean EmptyRgn(HRGN region);  // false also for an invalid handle
void GetRegionBounds(HRGN region, Rect* bounds);  // all zero for an empty or invalid region
Boolean PtInRgn(Point point, HRGN region);
Boolean RectInRgn(const Rect* rect, HRGN region);
void UnionRgn(HRGN a, HRGN b, HRGN destination);
void SectRgn(HRGN a, HRGN b, HRGN destination);
void DiffRgn(HRGN a, HRGN b, HRGN destination);  // the part of a outside b
void CopyRgn(HRGN source, HRGN destination);
// The bitmap's bounds rectangle; its pixels are not examined.
OSErr BitMapToRegion(HRGN region, const BitMap* bitmap);
