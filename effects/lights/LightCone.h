// The pool of light that a cone standing above a plane throws onto it: an ellipse with its centre,
// direction and axes, and per row of the plane the columns inside it. Coordinates are (first,
// second) = (row, column) for the lights; distances along the first coordinate are doubled for one
// video field.
#pragma once
#include <cstdint>

class EllipseClass {
public:
    EllipseClass() = default;
    ~EllipseClass();

    void FreeTables();

    uint8_t fieldFlag = 0;
    int32_t firstCount = 0;
    int32_t secondCount = 0;
    float centreFirst = 0.0f;
    float centreSecond = 0.0f;
    float directionRadians = 0.0f;  // from the second axis towards the first
    float directionDegrees = 0.0f;
    int32_t direction24 = 0;        // 24.8 degrees, truncated
    float length = 0.0f;            // major axis, along the direction
    float width = 0.0f;             // minor axis
    float majorSquared = 0.0f;      // (length / 2)^2
    float minorSquared = 0.0f;      // (width / 2)^2
    float axesProduct = 0.0f;       // (length / 2) (width / 2)
    float aspect = 0.0f;            // width / length, 0 for a point
    // Per first index 0 .. firstCount: the second indexes first .. last - 1 lie in the ellipse;
    // flag 0 (and first = last = 0) where none does.
    int32_t* spanFirst = nullptr;
    int32_t* spanLast = nullptr;
    uint8_t* spanFlag = nullptr;
    // Per second index 0 .. secondCount: (index - centre second)^2.
    float* secondSquared = nullptr;
    uint8_t ok = 1;  // cleared when a table could not be had

    EllipseClass(const EllipseClass&) = delete;
    EllipseClass& operator=(const EllipseClass&) = delete;
};

// The pool of a cone of the full angle coneAngle (degrees) standing height above the foot point and
// aimed at the aim point. Unless skipTables is set it also fills the span and squared-distance
// tables (clearing ok when one cannot be had) and builds the sine and 24.8 degree arc tangent
// tables the lights read.
void InitLightCone(EllipseClass* ellipse, int32_t firstCount, int32_t secondCount, uint8_t fieldFlag,
                   float footFirst, float footSecond, float aimFirst, float aimSecond, float height, float coneAngle,
                   uint8_t skipTables);
