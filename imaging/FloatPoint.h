// Sub-pixel image positions: row first, like the Toolbox Point.
#pragma once

struct FloatPoint {
    float v = 0.0f;
    float h = 0.0f;
};

// Corners in the order top-left, top-right, bottom-right, bottom-left.
typedef FloatPoint FloatQuad[4];
