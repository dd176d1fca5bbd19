// Small fixed-point and angle operations shared by the effects: vector directions through the arc
// tangent tables, 16.16 division, rotation, rotated-quad bounds, ramps, pixel-aspect correction,
// fractional-degree lookups of the sine table, and the easing curve of shape blends.
// 16.16 = value * 65536, 24.8 = value * 256; float-to-integer conversions truncate towards zero.
#pragma once
#include <cstdint>

#include "port/MacTypes.h"

struct SineTable;

// Direction of the vector (b, a) in radians, 0 along +b, pi/2 along +a. Reads gArcTanTable, which
// the caller has built.
float VectorAngle(float a, float b);

// a / b in 16.16 without overflowing the intermediate product. b = 0 saturates by the sign of a.
int32_t FixedDivide(int32_t a, int32_t b);

struct FixedVector {
    int32_t startA;
    int32_t startB;
    int32_t angle16;       // degrees * 65536
    float angleDegrees;
    uint8_t valid;
};

// Stores (a0, b0) and the direction of (a1 - a0, b1 - b0), measured from +b towards +a, plus the
// offset, in (-180, 180] degrees before the offset.
void FixedVectorAngle(FixedVector* v, int32_t a0, int32_t b0, int32_t a1, int32_t b1, float offsetDegrees);

// (p0, p1) rotated about centre by angle radians.
void RotatePointAbout(float out[2], float p0, float p1, const float centre[2], float angle);

// Smallest integer rectangle holding the four {vertical, horizontal} points.
void QuadBounds(Rect* out, const float p1[2], const float p2[2], const float p3[2], const float p4[2]);

// A linear ramp in 24.8, start at the smaller position.
struct FloatRamp {
    int32_t startPos;
    int32_t endPos;
    int32_t length;
    int32_t startValue;
    int32_t endValue;
    int32_t rise;

    void Set(float pos1, float val1, float pos2, float val2);
};

// Corrects a direction in degrees for non-square pixels; whole half turns are kept.
void AdjustAngleForPixelAspect(float* angleDegrees, float aspect);

// The table's 16.16 value at a fractional degree, as a float. Reads entries 0..360.
float WaveShapeValue(float degrees, const SineTable* table);
// The same over any per-degree table of 361 or more 16.16 entries (a wave shape).
float WaveShapeValue(float degrees, const int32_t* entries);

// Eases t in place below 0.3.
void EaseFraction(float* t);
// a * e + b * (1 - e) with e = t eased.
float EaseBlend(float a, float t, float b);
