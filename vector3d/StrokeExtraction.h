// Chains the classified view edges of every object into strokes with the object's style.
#pragma once
#include "vector3d/Stroke.h"
#include "vector3d/VectorScene.h"

enum StrokeMode : int32_t {
    kOutlineStrokes = 0,
    kHighlightStrokes = 1,
};

// Appends the strokes of one mode; the caller clears `out` first.
void ExtractStrokes(const VectorScene& scene, StrokeList& out, StrokeMode mode);
