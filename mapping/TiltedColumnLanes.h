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

// bigX, bigY and bigZ of columns c .. c + count - 1; the four-lane form takes a count that is a
// multiple of 4, the eight-lane one of 8. A column on the centre gives whatever its division by
// zero gives: callers never keep one.
void TiltedColumnsSse2(const TiltedColumnRow& row, int32_t c, int32_t count, int32_t* bigX, int32_t* bigY,
                       int32_t* bigZ);
// Built with AVX2 enabled: only once TiltedColumnLanes has found AVX2 on the processor.
void TiltedColumnsAvx2(const TiltedColumnRow& row, int32_t c, int32_t count, int32_t* bigX, int32_t* bigY,
                       int32_t* bigZ);

// The lanes the tilted rows use now: 8 with AVX2 on the processor, else 4.
int32_t TiltedColumnLanes();
// Test seam: at most this many lanes (4 or 8) even where more are there.
void SetTiltedColumnLaneLimitForTest(int32_t lanes);
