// Where a spot light must stand for its pool to have a given length and width and lie centred on
// the origin: SpotLightGeometry reports, for a trial horizontal offset of the light, where the
// pool's centre lands, and the bisection drives that to zero.
#pragma once
#include <cstdint>

class BisectionMethod {
public:
    virtual ~BisectionMethod();
    // The function whose root is sought; the base is cos x.
    virtual float Function(float x);

    // Implementer's choice of driver: halves [low, high] until it is narrower than tolerance or
    // maxSteps halvings were made, keeping the half whose ends differ in sign. found is false when
    // the ends did not differ in sign; the answer is then the end nearer to a root.
    float Solve(float low, float high, float tolerance, int32_t maxSteps, bool* found);
};

class SpotLightGeometry : public BisectionMethod {
public:
    // height of the light above the plane, pool length and width, in pixels.
    SpotLightGeometry(float height, float length, float width);

    // The pool's centre (second coordinate) for a light standing at horizontal offset x and aimed
    // so that the pool's far end lies at -length / 2 and its width is width at the light's
    // distance.
    float Function(float x) override;

    float h;
    float L;
    float W;
    float centreFirst = 0.0f;
    float centreSecond = 0.0f;
    float poolLength = 0.0f;
    float poolWidth = 0.0f;
    float directionDegrees = 0.0f;
    float distance = 0.0f;
    float half = 0.0f;  // half cone angle, radians
    float aimOffset = 0.0f;
};
