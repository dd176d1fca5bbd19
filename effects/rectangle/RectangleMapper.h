// Maps the pixels of a destination back into a source image placed on the destination as a
// rectangle given by its four corners (top-left, top-right, bottom-right, bottom-left of the
// placed image): for every destination row the columns the placed image covers, and for every
// destination pixel the 24.8 source position of its top-left corner and the box of source pixels
// it sees (its footprint). Upright, quarter-turned and turned rectangles are mapped exactly; any
// other quadrilateral is mapped through the parallelogram of its first, second and fourth corners.
#pragma once
#include "imaging/FloatPoint.h"

#include <cstdint>

class PixWorld;

struct FootprintSize {
    int32_t height;
    int32_t width;
};

struct FootprintOrigin {
    float v;
    float h;
};

class RectangleMapper {
public:
    // Throws the memory exception when the column arrays cannot be had.
    RectangleMapper(const FloatPoint quad[4], const PixWorld& source, int32_t destinationHeight,
                    int32_t destinationWidth);
    virtual ~RectangleMapper();

    void FreeArrays();
    // The source position of column 0's offsets for the destination row.
    void SetRow(int32_t row);
    // The destination columns [span first, span end) the placed image covers on the row.
    void SetRowSpan(int32_t row);
    void GetFootprint(int32_t* width, int32_t* height, int64_t* area) const;

    // The source position of column c on the current row, 24.8.
    int64_t SourceH(int32_t c) const { return int64_t(rowHBase) + columnH[c]; }
    int64_t SourceV(int32_t c) const { return int64_t(rowVBase) + columnV[c]; }

    int32_t* columnH = nullptr;  // W + 1 entries, 24.8
    int32_t* columnV = nullptr;
    float originV = 0.0f;  // the footprint's origin from the mapped corner, source pixels
    float originH = 0.0f;
    int32_t footprintHeight = 256;  // 24.8, at least 256
    int32_t footprintWidth = 256;
    float hPerRow = 0.0f;  // source pixels per destination row
    float vPerRow = 0.0f;
    int32_t W;
    int32_t columns;
    FloatPoint quad[4];
    int32_t rowVBase = 0;
    int32_t rowHBase = 0;
    int32_t spanFirst = 0;
    int32_t spanEnd = 0;
    int32_t boxLeft = 0;
    int32_t boxRight = 0;
    int32_t boxTop = 0;
    int32_t boxBottom = 0;
    uint8_t quadClass = 0;  // ClassifyQuad
    uint8_t rotated = 0;    // spans by intersection
    uint8_t tooLarge = 0;   // the footprint exceeds 300 source pixels

    RectangleMapper(const RectangleMapper&) = delete;
    RectangleMapper& operator=(const RectangleMapper&) = delete;
};

// The footprint of one destination pixel in the source: the bounding box of the source image of
// the pixel, grown to at least one source pixel about its centre. Nothing for class 3.
void ComputeFootprint(const FloatPoint quad[4], const PixWorld& source, FootprintSize* size, FootprintOrigin* origin);
// 0 upright rectangle, 1 quarter-turned rectangle, 2 rectangle at another angle, 3 not a rectangle.
uint8_t ClassifyQuad(const FloatPoint quad[4], float angleTolerance, float distanceTolerance);
// The turn at each point: the direction of the edge into it less that of the edge before.
void TurningAngles(const FloatPoint* points, float* angles, int32_t count);
// Where the line v = y crosses a turned rectangle: low and high, crosses 0 when it misses.
void IntersectRectangleRow(const FloatPoint quad[4], float y, float out[2], uint8_t* crosses);
// a - b truncated: values less than one apart compare equal. Not an order for sorting.
int32_t CompareFloats(float a, float b);
// out[i] = t b[i] + (1 - t) a[i].
void LerpPoints(const FloatPoint* a, const FloatPoint* b, FloatPoint* out, float t, int32_t count);
