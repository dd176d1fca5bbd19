// Hidden-line removal: every stroke is cut into straight pieces, each piece is clipped against the
// screen polygons that could hide it, and the surviving pieces are joined back into strokes.
#pragma once
#include "vector3d/PassCrew.h"
#include "vector3d/PolygonList.h"
#include "vector3d/ProgressState.h"
#include "vector3d/RecordPool.h"
#include "vector3d/PtrList.h"
#include "vector3d/SpaceTree.h"
#include "vector3d/Stroke.h"
#include "vector3d/VectorMath.h"

// A piece runs from start to start + dir; its box is recomputed whenever it is built.
struct StrokePiece {
    StrokePiece() {}
    StrokePiece(const Vec3& s, const Vec3& d) { Set(s, d); }
    void Set(const Vec3& s, const Vec3& d);
    ZFX_POOLED_RECORD(StrokePiece)

    Vec3 start = Vec3{0, 0, 0};
    Vec3 dir = Vec3{0, 0, 0};
    Vec3 boxMin = Vec3{0, 0, 0};
    Vec3 boxMax = Vec3{0, 0, 0};
};

class PieceList : public PtrList<StrokePiece> {
public:
    PieceList() : PtrList<StrokePiece>(3.0f) {}
};

// What one polygon leaves of one piece.
enum ClipResult : int32_t {
    kPieceNotHidden = -1,
    kPieceHidden = 0,
    kOnePartLeft = 1,
    kTwoPartsLeft = 2,
};

// The polygon hides what lies behind its plane and inside its outline in x and y. Hidden parts are
// made 0.0005 of the piece longer at each end so that no specks survive at the border.
ClipResult ClipPieceByPolygon(const ScreenPolygon& polygon, const Vec3& start, const Vec3& dir, Vec3* out1Start,
                              Vec3* out1Dir, Vec3* out2Start, Vec3* out2Dir);

// The pieces of one segment and the box of the query that clips them.
struct OcclusionContext {
    PieceList pieces;
    Vec3 boxMin;
    Vec3 boxMax;
};

// The clip callback of the index query: clips the context's pieces by a leaf's polygons, nearest
// first; false once no piece is left.
bool OcclusionVisitor(void* context, Vec3& boxMin, Vec3& boxMax, const SpaceTree& leaf);

// Joins the visible pieces of one stroke, in order, into strokes of its style: a piece continues
// a stroke when its start lies within 0.01 of the stroke's end on every axis, the nearest first.
void JoinVisiblePieces(const Stroke& source, PieceList& visible, StrokeList& out);

// Replaces the strokes by their visible parts, reporting into the progress slot. Returns false when
// aborted; the strokes are then as they were. With a crew the strokes may be shared out in blocks
// among its shares: each stroke's visible parts depend on that stroke alone.
bool RemoveHiddenLines(const SpaceTree* tree, StrokeList& strokes, ProgressState& progress, int32_t slot,
                       PassCrew* crew = nullptr);
