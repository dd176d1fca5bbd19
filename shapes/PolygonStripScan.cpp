#include "shapes/PolygonStripScan.h"

PolygonStripWalker::PolygonStripWalker(const FloatPoint* points, int count)
    : mPoints(points), mCount(count), mValid(false), mTop(0), mVMax(0), mEdges{{0, 0}, {0, 0}}
{
    if (points == nullptr || count < 1)
        return;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(points[i].v) || !std::isfinite(points[i].h))
            return;
    }
    // The first point with the smallest v.
    mVMax = points[0].v;
    for (int i = 1; i < count; ++i) {
        if (points[i].v < points[mTop].v)
            mTop = i;
        mVMax = std::max(mVMax, points[i].v);
    }
    // A flat top starts each edge at its own end of the top side.
    const int before = Previous(mTop);
    const int after = Next(mTop);
    mEdges[0] = points[before].v == points[mTop].v ? Edge{before, Previous(before)} : Edge{mTop, before};
    mEdges[1] = points[after].v == points[mTop].v ? Edge{after, Next(after)} : Edge{mTop, after};
    mValid = true;
}

float PolygonStripWalker::FirstEdgeHeight(int edge) const
{
    const Edge& e = mEdges[edge];
    return mPoints[e.end].v - mPoints[e.start].v;
}

EdgeCrossing PolygonStripWalker::Cross(const Edge& edge, float v) const
{
    const FloatPoint& from = mPoints[edge.start];
    const FloatPoint& to = mPoints[edge.end];
    float t = 1.0f;
    if (to.v != from.v)
        t = std::min(1.0f, (v - from.v) / (to.v - from.v));
    const float column = t >= 1.0f ? to.h : from.h + (to.h - from.h) * t;
    return EdgeCrossing{column, edge.start, edge.end, t};
}

void PolygonStripWalker::Advance(double vNext)
{
    // At most one point per strip on each side, and never past the point where the edges meet.
    if (mEdges[0].end != mEdges[1].end && mPoints[mEdges[0].end].v < vNext)
        mEdges[0] = Edge{mEdges[0].end, Previous(mEdges[0].end)};
    if (mEdges[0].end != mEdges[1].end && mPoints[mEdges[1].end].v < vNext)
        mEdges[1] = Edge{mEdges[1].end, Next(mEdges[1].end)};
}
