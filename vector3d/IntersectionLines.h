// The lines where two surfaces pass through each other: one segment per crossing pair of screen
// polygons that share no edge, turned into two-point strokes.
#pragma once
#include "vector3d/PassCrew.h"
#include "vector3d/PolygonList.h"
#include "vector3d/ProgressState.h"
#include "vector3d/RecordPool.h"
#include "vector3d/PtrList.h"
#include "vector3d/SpaceTree.h"
#include "vector3d/Stroke.h"

struct IntersectionSegment {
    ZFX_POOLED_RECORD(IntersectionSegment)
    // Index of the polygon searched, and of the other one (always smaller).
    int32_t first = 0;
    int32_t second = 0;
    Vec3 start = Vec3{0, 0, 0};
    Vec3 end = Vec3{0, 0, 0};
};

class IntersectionSegmentList : public PtrList<IntersectionSegment> {
public:
    IntersectionSegmentList() : PtrList<IntersectionSegment>(3.0f) {}
};

// Appends the segments of all polygon pairs; progress slot 5. False when aborted. With a crew the
// polygons are searched in blocks across its shares, the segments appended in the same order.
bool FindIntersections(const PolygonList& list, const SpaceTree* tree, IntersectionSegmentList& segments,
                       ProgressState& progress, PassCrew* crew = nullptr);

// Appends at most one segment: the overlap of the two triangles' crossing pieces.
void IntersectPolygons(const ScreenPolygon& a, const ScreenPolygon& b, IntersectionSegmentList& segments,
                       int32_t indexA, int32_t indexB, bool sharesOneCorner);

// The overlap of the two triangles' crossing pieces, when there is one.
bool CrossingSegment(const ScreenPolygon& a, const ScreenPolygon& b, int32_t indexA, int32_t indexB,
                     bool sharesOneCorner, IntersectionSegment* segment);

// Clears the strokes and makes one hairline black two-point stroke per segment.
void SegmentsToStrokes(const IntersectionSegmentList& segments, StrokeList& strokes);
