// Where the view ray through each column of a tilted cylinder's mesh row meets the cylinder: the
// quadratic's root and the point's 24.8 x, y and z, several columns at once. Every lane takes the
// single-precision operations of the column-by-column loop in its order, so every width gives that
// loop's numbers.
#pragma once
#include <cstdint>

// One mesh row's numbers for its columns.
struct TiltedColumnRow {
    const float* tiltCoeff;
    const float* quadCoeff;
    const float* linearCoeff;
    int32_t coeffOrigin;   // table entry of the centre column; later columns read lower entries
    int32_t columns;       // table length; entries are read clamped to it
    int32_t centreColumn;
    float dy2, k, eyeExcess, eyeDistance, dy;
    bool insideView;
};

// The numbers of the tilted pair writer's short paths (no tiles, a whole-number source scale, a
// radius inside the arc sine's banded ranges): the source point of each surface point and of its
// mirror.
struct TiltedPairRow {
    int32_t sinTilt4, cosTilt4;  // the tilt's 16.16 sine and cosine shifted down by 4
    int32_t vOffset256, vStep4096, vOrigin;
    int32_t radius256, arcScale;
    double arcInverse;
    const int32_t* arcSinTable;
    int32_t angleOffset, uOrigin, uScale;
    int32_t pi, twoPi, halfPi;
};

// What eight-lane stretches give per column: the point, and with pairs its h, source v and both
// source columns, and whether the point keeps to the short paths (-1) or not (0; the rest is then
// not meaningful).
struct TiltedStretch {
    static constexpr int32_t kColumns = 64;
    alignas(32) int32_t x[kColumns], y[kColumns], z[kColumns];
    alignas(32) int32_t h[kColumns], v[kColumns], uOwn[kColumns], uMirror[kColumns], shortPath[kColumns];
};

// bigX, bigY and bigZ of columns c .. c + count - 1; the four-lane form takes a count that is a
// multiple of 4, the eight-lane one of 8. A column on the centre gives whatever its division by
// zero gives: callers never keep one.
void TiltedColumnsSse2(const TiltedColumnRow& row, int32_t c, int32_t count, int32_t* bigX, int32_t* bigY,
                       int32_t* bigZ);
// Built with AVX2 enabled: only once TiltedColumnLanes has found AVX2 on the processor.
void TiltedColumnsAvx2(const TiltedColumnRow& row, int32_t c, int32_t count, int32_t* bigX, int32_t* bigY,
                       int32_t* bigZ);

// The stretch of count columns from c (a multiple of 8, at most kColumns), with pairs when given.
void TiltedStretchAvx2(const TiltedColumnRow& row, const TiltedPairRow* pairs, int32_t c, int32_t count,
                       TiltedStretch* out);

// The lanes the tilted rows use now: 8 with AVX2 on the processor, else 4.
int32_t TiltedColumnLanes();
// Test seam: at most this many lanes (4 or 8) even where more are there.
void SetTiltedColumnLaneLimitForTest(int32_t lanes);
