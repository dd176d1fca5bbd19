// The strip scan shared by the polygon distorter and the polygon painter: a convex polygon is cut
// into strips one destination row high (the first from the top point to the next whole row, the
// last ending at the lowest point), each bounded by two edges, and every column of a strip gets the
// area of the strip's trapezoid that lies inside it.
#pragma once
#include "imaging/FloatPoint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// Where one bounding edge of a strip crosses a height: the edge runs from point `from` to point
// `to`, and the crossing lies at t along it (t = 1 at its end point).
struct EdgeCrossing {
    float column;
    int from;
    int to;
    float t;
};

class PolygonStripWalker {
public:
    // Nothing is walked unless count >= 1 and every coordinate is finite.
    PolygonStripWalker(const FloatPoint* points, int count);

    bool IsValid() const { return mValid; }
    // end v - start v of the first edge A (0) or B (1).
    float FirstEdgeHeight(int edge) const;

    // Calls strip(row, dv, top[2], bottom[2]) for every strip whose top lies in [rowBegin, rowEnd),
    // top to bottom; index 0 is edge A (walked backwards through the points), 1 is edge B. Strips
    // above rowBegin are passed over without walking them one by one, however far the polygon
    // reaches.
    template <class StripFn>
    void Walk(int rowBegin, int rowEnd, StripFn&& strip);

private:
    struct Edge {
        int start;
        int end;
    };

    int Previous(int i) const { return i == 0 ? mCount - 1 : i - 1; }
    int Next(int i) const { return i + 1 == mCount ? 0 : i + 1; }
    EdgeCrossing Cross(const Edge& edge, float v) const;
    void Advance(double vNext);

    const FloatPoint* mPoints;
    int mCount;
    bool mValid;
    int mTop;
    float mVMax;
    Edge mEdges[2];
};

// The two edges of one strip sorted into left (L) and right (R), with each edge's column range.
struct StripGeometry {
    bool aIsLeft;
    float lLo, lHi, lExt;
    float rLo, rHi, rExt;
};

// Both edges at the same columns at the top and at the bottom: the strip has no area.
inline bool StripEdgesCoincide(float aTop, float aBottom, float bTop, float bBottom)
{
    return aTop == bTop && aBottom == bBottom;
}

inline StripGeometry MakeStripGeometry(float aTop, float aBottom, float bTop, float bBottom)
{
    StripGeometry g;
    g.aIsLeft = aBottom < bBottom || (aBottom == bBottom && aTop < bTop);
    const float lTop = g.aIsLeft ? aTop : bTop;
    const float lBottom = g.aIsLeft ? aBottom : bBottom;
    const float rTop = g.aIsLeft ? bTop : aTop;
    const float rBottom = g.aIsLeft ? bBottom : aBottom;
    g.lLo = std::min(lTop, lBottom);
    g.lHi = std::max(lTop, lBottom);
    g.lExt = g.lHi - g.lLo;
    g.rLo = std::min(rTop, rBottom);
    g.rHi = std::max(rTop, rBottom);
    g.rExt = g.rHi - g.rLo;
    return g;
}

// Which sides of a covered column lie on the strip's own edges rather than at a whole column.
enum : uint8_t {
    kSideAtLeftEdge = 1,   // the column's left side is the left edge itself
    kSideAtRightEdge = 2,  // the column's right side is the right edge itself
};

// Covered height at the right side of whole column x, and its area given the height at its left.
inline float StripColumnStep(const StripGeometry& g, float dv, int x, float hp, float* area)
{
    const float fx = float(x);
    const float fx1 = float(x + 1);
    if (g.lLo <= fx && fx <= g.lHi && g.lLo != g.lHi) {
        if (fx1 <= g.lHi) {
            const float h = (fx1 - g.lLo) * dv / g.lExt;
            *area = (hp + h) * 0.5f;
            return h;
        }
        *area = dv - 0.5f * (g.lHi - fx) * (dv - hp);
        return dv;
    }
    if (g.rLo <= fx1 && fx1 <= g.rHi && g.rLo != g.rHi) {
        if (fx >= g.rLo) {
            const float h = (g.rHi - fx1) * dv / g.rExt;
            *area = (hp + h) * 0.5f;
            return h;
        }
        const float t = dv * (fx1 - g.rLo) / g.rExt;
        *area = dv - 0.5f * t * (fx1 - g.rLo);
        return dv - t;
    }
    *area = dv;
    return dv;
}

template <class PutFn, class PutWholeFn>
void CoverStripColumnRuns(const StripGeometry& g, float dv, int left, int right, PutFn&& put, PutWholeFn&& putWhole);

// Calls put(column, area, sideLeft, sideRight, sideFlags) for every column of the strip inside
// [left, right) with a positive width; the sides are the column's left and right destination
// positions (flags say when a side is an edge itself). Columns left of `left` are not visited,
// so an edge far outside the destination costs nothing.
template <class PutFn>
void CoverStripColumns(const StripGeometry& g, float dv, int left, int right, PutFn&& put)
{
    CoverStripColumnRuns(g, dv, left, right, put, [&put](int first, int end, float area) {
        for (int x = first; x < end; ++x)
            put(x, area, float(x), float(x + 1), uint8_t(0));
    });
}

// The same, but the whole columns between the two edges' ranges, all of area dv, go in one call
// putWhole(first, end, dv) for columns first .. end - 1 (sides x and x + 1, no flags).
template <class PutFn, class PutWholeFn>
void CoverStripColumnRuns(const StripGeometry& g, float dv, int left, int right, PutFn&& put, PutWholeFn&& putWhole)
{
    if (g.lLo >= g.rHi || left >= right)
        return;
    const float xEnd = std::min(g.rHi, float(right));

    // First column: from the left edge to the next whole column.
    const float firstRight = std::min(std::ceil(g.lLo), g.rHi);
    const float w = firstRight - g.lLo;
    float hp;
    float area;
    if (g.lExt < w || g.lExt == 0) {
        area = (2 * w - g.lExt) * dv * 0.5f;
        hp = dv;
    } else {
        hp = dv * w / g.lExt;
        area = hp * w * 0.5f;
    }
    if (w > 0 && float(left) <= g.lLo && g.lLo < float(right))
        put(int(std::floor(g.lLo)), area, g.lLo, firstRight, uint8_t(kSideAtLeftEdge));

    // Whole columns, starting no further left than the destination.
    const float firstWhole = std::ceil(g.lLo);
    const float stop = std::floor(xEnd);
    if (firstWhole > float(right))
        return;
    int x;
    if (firstWhole >= float(left)) {
        x = int(firstWhole);
    } else {
        x = left;
        // Covered height at x's left side: what the column before would have left.
        if (float(x - 1) >= firstWhole) {
            float unused;
            hp = StripColumnStep(g, dv, x - 1, hp, &unused);
        }
    }
    const int xStop = stop > float(x) ? int(stop) : x;
    // Columns StripColumnStep finds on neither edge: right of the left edge's range (whole
    // columns start at or right of its low end) and with their right side left of the right
    // edge's (no side in the loop passes its high end).
    int wholeFrom = x;
    int wholeTo = xStop;
    if (g.lLo != g.lHi) {
        const float past = std::floor(g.lHi) + 1.0f;
        wholeFrom = !(past > float(x)) ? x : past >= float(xStop) ? xStop : int(past);
    }
    if (g.rLo != g.rHi) {
        const float before = std::ceil(g.rLo) - 1.0f;
        wholeTo = !(before < float(xStop)) ? xStop : before <= float(x) ? x : int(before);
    }
    for (; x < xStop; ++x) {
        if (x == wholeFrom && wholeFrom < wholeTo) {
            putWhole(wholeFrom, wholeTo, dv);
            hp = dv;
            x = wholeTo - 1;
            continue;
        }
        hp = StripColumnStep(g, dv, x, hp, &area);
        put(x, area, float(x), float(x + 1), uint8_t(0));
    }

    // Last column: from the last whole column to the right edge.
    const float lastWidth = xEnd - float(x);
    if (lastWidth > 0 && x >= left && x < right) {
        if (g.rExt < lastWidth)
            area = (2 * lastWidth - g.rExt) * dv * 0.5f;
        else
            area = hp * lastWidth * 0.5f;
        put(x, area, float(x), xEnd, uint8_t(kSideAtRightEdge));
    }
}

// Coverage byte of an area: truncated, kept to 0 ... 255.
inline int32_t CoverageOf(int32_t opacity, float area)
{
    const float c = float(opacity) * area;
    if (!(c > 0))
        return 0;
    return c >= 255.0f ? 255 : int32_t(c);
}

template <class StripFn>
void PolygonStripWalker::Walk(int rowBegin, int rowEnd, StripFn&& strip)
{
    if (!mValid || rowBegin >= rowEnd)
        return;
    const double vMax = mVMax;
    double v = mPoints[mTop].v;
    if (!(v < vMax))
        return;
    double dv = v == std::floor(v) ? 1.0 : std::ceil(v) - v;
    // The first strip is also the last when the polygon ends inside the top row: it must stop at
    // the lowest point, or its coverage would count rows the polygon never reaches (a polygon from
    // 10.25 to 10.75 would cover 0.75 of row 10 instead of 0.5).
    dv = std::min(dv, vMax - v);
    EdgeCrossing top[2] = {Cross(mEdges[0], float(v)), Cross(mEdges[1], float(v))};
    while (v < rowEnd) {
        if (v < rowBegin && v == std::floor(v)) {
            // Whole strips above the destination that pass no point change nothing: jump them.
            const double nextPoint = std::min(mPoints[mEdges[0].end].v, mPoints[mEdges[1].end].v);
            const double w = std::min(double(rowBegin), std::floor(nextPoint));
            if (w > v) {
                v = w;
                if (v >= vMax)
                    break;
                top[0] = Cross(mEdges[0], float(v));
                top[1] = Cross(mEdges[1], float(v));
                dv = std::min(vMax - v, 1.0);
                continue;
            }
        }
        const double vNext = v + dv;
        if (!(vNext > v))
            break;
        Advance(vNext);
        const EdgeCrossing bottom[2] = {Cross(mEdges[0], float(vNext)), Cross(mEdges[1], float(vNext))};
        if (v >= rowBegin)
            strip(int(std::floor(v)), float(dv), top, bottom);
        v = vNext;
        top[0] = bottom[0];
        top[1] = bottom[1];
        if (v >= vMax)
            break;
        dv = std::min(vMax - v, 1.0);
    }
}
