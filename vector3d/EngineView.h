// The view of a frame: rotation matrix, projection, scale, distance and the view's extents.
#pragma once

struct EngineView {
    // 4x4, row-vector convention; only the upper-left 3x3 part is used.
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // 0.5 or more: perspective; less: orthographic.
    float projection = 1.0f;
    float scale = 200.0f;
    // Added to z before projection.
    float distance = 200.0f;
    // Perspective: tan(fov / 2) and that times height / width; parallel: half-width and half-height
    // of the view in view units.
    float extentX = 1.0f;
    float extentY = 1.0f;
};

bool SameView(const EngineView& a, const EngineView& b);
