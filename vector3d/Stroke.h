// A polyline with a line style: outlines, highlights and intersection lines are all strokes.
#pragma once
#include "vector3d/ColourWord.h"
#include "vector3d/PtrList.h"
#include "vector3d/RecordPool.h"
#include "vector3d/VectorMath.h"

#include <cstdint>

class Stroke {
public:
    Stroke() {}
    ~Stroke() { delete[] points; }

    Stroke(const Stroke&) = delete;
    Stroke& operator=(const Stroke&) = delete;
    ZFX_POOLED_RECORD(Stroke)

    // Room for n points; a full array grows to n + slack, or by half when that is more, the points
    // kept.
    void Reserve(int32_t n);
    void AppendPoint(const Vec3& p);
    // Points, width and colour of another stroke.
    void CopyFrom(const Stroke& other);

    Vec3* points = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t slack = 50;
    // 0 draws nothing; -2, the hairline, draws the thinnest line.
    float width = -2.0f;
    RgbColor colour = RgbColor{0, 0, 0};
};

// Owning list of strokes; grows by a factor of 3.
class StrokeList : public PtrList<Stroke> {
public:
    StrokeList() : PtrList<Stroke>(3.0f) {}
};

// Appends to `to` a copy of every stroke of `from`: points, width and colour.
void AppendStrokeCopies(StrokeList& to, const StrokeList& from);
