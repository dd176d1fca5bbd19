/*
 * Finds a light's horizontal offset by bisection: Solve calls the virtual Function at trial
 * offsets, and SpotLightGeometry answers with the pool centre read back from InitLightCone. Each
 * trial overwrites the result fields, so they describe the last offset tried. Solve's final
 * midpoint is returned without being evaluated.
 */
#include "effects/lights/SpotLightGeometry.h"

#include "effects/lights/LightCone.h"

#include <cmath>

BisectionMethod::~BisectionMethod() = default;

float BisectionMethod::Function(float x)
{
    return std::cos(x);
}

float BisectionMethod::Solve(float low, float high, float tolerance, int32_t maxSteps, bool* found)
{
    float fLow = Function(low);
    const float fHigh = Function(high);
    // An end that is itself a root counts as found.
    if (fLow == 0.0f || fHigh == 0.0f || (fLow < 0.0f) == (fHigh < 0.0f)) {
        *found = fLow == 0.0f || fHigh == 0.0f;
        return std::fabs(fLow) <= std::fabs(fHigh) ? low : high;
    }
    *found = true;
    for (int32_t step = 0; step < maxSteps && std::fabs(high - low) > tolerance; ++step) {
        const float mid = low + (high - low) / 2.0f;
        const float fMid = Function(mid);
        if (fMid == 0.0f)
            return mid;
        // With cos on [0, 3], mid 1.5 is positive like low, so low becomes 1.5.
        if ((fMid < 0.0f) == (fLow < 0.0f)) {
            low = mid;
            fLow = fMid;
        } else {
            high = mid;
        }
    }
    return low + (high - low) / 2.0f;
}

SpotLightGeometry::SpotLightGeometry(float height, float length, float width) : h(height), L(length), W(width) {}

float SpotLightGeometry::Function(float x)
{
    distance = std::sqrt(h * h + x * x);
    half = std::atan(W / (2.0f * distance));
    const float farEdge = std::atan2(x + L / 2.0f, h);
    // Half a cone back from the far edge, so the outer ray lands on it.
    const float tilt = farEdge - half;
    aimOffset = h * std::tan(tilt);

    // Without tables the cone allocates nothing.
    EllipseClass pool;
    InitLightCone(&pool, 0, 0, 0, 0.0f, x, 0.0f, x - aimOffset, h, 2.0f * half * 57.29578f, 1);
    centreFirst = pool.centreFirst;
    centreSecond = pool.centreSecond;
    poolLength = pool.length;
    poolWidth = pool.width;
    directionDegrees = pool.directionDegrees;
    return centreSecond;
}
