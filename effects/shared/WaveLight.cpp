/*
 * Turns a light's settings and a wave table into lookup tables for shading a wavy surface. The
 * constructor first derives the band edges and focus terms, then the gains per direction when
 * elevation is nonzero, and last the two profiles. Each profile entry converts a wave value to an
 * angle and passes it through Band, which reads those edges, so they must be set first.
 */
#include "effects/shared/WaveLight.h"

#include "effects/shared/FixedPoint.h"
#include "effects/shared/WaveTable.h"
#include "imaging/FixedMath.h"
#include "imaging/KernelArrays.h"

#include <cmath>
#include <cstring>

WaveLight::WaveLight(int32_t level_, float centre, float flatWidthArg, float fallingWidthArg, float risingWidthArg,
                     float lightAngle, float elevation, float focus, float shadowGain, float shadowDimming,
                     const WaveTable& table, float phase, float smoothing)
    : level(level_), angularOn(elevation != 0.0f ? 1 : 0)
{
    // Smoothstep of elevation / 100: 50 gives s = 0.5 and k = 45, setting the two band centres 90
    // degrees apart.
    const float e = elevation * 0.01f;
    const float s = 3.0f * e * e - 2.0f * e * e * e;
    const float k = 90.0f * s;
    frontCentre = centre + k;
    backCentre = centre - k;
    flatWidth = flatWidthArg * 3.6f;
    fallingWidth = fallingWidthArg * 3.6f;
    risingWidth = risingWidthArg * 3.6f;
    innerLow = 180.0f - flatWidth / 2.0f;
    innerHigh = 180.0f + flatWidth / 2.0f;
    outerLow = innerLow - risingWidth;
    outerHigh = innerHigh + fallingWidth;
    // The two terms sum to 1, so the flank still runs from 0 to 1; focus 100 maps u = 0.5 to 0.75,
    // focus -100 to 0.25.
    focusSquare = -focus * 0.01f;
    focusLinear = 1.0f - focusSquare;

    std::memset(angularGain, 0, sizeof angularGain);
    std::memset(facesLight, 0, sizeof facesLight);
    if (angularOn) {
        const float g = elevation * 0.1f;
        const float h = (shadowGain * s * 0.02f + 1.0f) * g;
        float dimming = 1.0f;
        if (shadowDimming != 100.0f) {
            const float m = std::fmax(shadowDimming * 0.01f, 0.0f);
            const float q = std::fmax(1.0f - 0.04f * elevation * m, 0.0f);
            dimming = q * (1.0f - s);
            if (!(dimming < 1.0f))
                dimming = 1.0f;
        }
        // A stored angle of any size: fold first, then bring into -180..180.
        float base = lightAngle;
        // A huge float would not change when 360 is subtracted, and the loops below would never
        // end.
        if (std::fabs(base) > 3600.0f)
            base = float(std::fmod(double(base), 360.0));
        for (int i = 0; i < 360; ++i) {
            float a = float(i) + base;
            while (a > 180.0f)
                a -= 360.0f;
            while (a < -180.0f)
                a += 360.0f;
            const float r = a * 0.0174532924f;
            const double c1 = std::cos(double(r));
            // The 1.05 keeps the base above zero, between about 0.024 and 1.
            const double c2 = (std::cos(2.0 * double(r)) + 1.05) * 0.48780487804878053;
            double v;
            if (c1 > 0.0) {
                v = std::pow(c2, double(g));
                facesLight[i] = 1;
            } else {
                v = std::pow(std::fabs(c2), double(h)) * double(dimming);
                facesLight[i] = 0;
            }
            angularGain[i] = SaturatingTrunc(65536.0 * v);
        }
        // The extra entries repeat direction 0, so reading just past 359 wraps around.
        facesLight[360] = facesLight[0];
        angularGain[360] = angularGain[0];
        angularGain[361] = angularGain[0];
    }

    for (int j = 0; j < 360; ++j) {
        const float w1 = WaveShapeValue(float(j) + phase, table.entries);
        const float w0 = WaveShapeValue(float(double(j) - 0.1 + double(phase)), table.entries);
        const bool rising = w1 > w0;
        const double clamped = std::fmax(-1.0, std::fmin(1.0, double(w1)));
        // acos yields only 0..180, so the slope's sign picks the half of the wave. For a plain
        // sine this recovers j: at 300, rising, -150 + 90 = -60, which Band folds to 300.
        float t = float(std::acos(clamped) * 57.2957763671875);
        if (rising)
            t = -t;
        t = t - phase + 90.0f;
        frontProfile[j] = Band(t + frontCentre);
        backProfile[j] = Band(t + backCentre);
        frontProfile[360] = frontProfile[361] = frontProfile[0];
        backProfile[360] = backProfile[361] = backProfile[0];
    }
    SmoothIntArray(frontProfile, smoothing, 360, true);
    SmoothIntArray(backProfile, smoothing, 360, true);
}

WaveLight::~WaveLight() = default;

int32_t WaveLight::Band(float q) const
{
    if (level == 0)
        return 0;
    const double folded = q >= 0.0f ? std::fmod(double(q), 360.0) : 360.0 - std::fmod(-double(q), 360.0);
    const float x = std::fabs(float(folded));
    // Also rejects NaN. With a flank of width 0 the outer edge equals the inner one, so the
    // divisions by width below are never reached.
    if (x >= outerHigh || x <= outerLow || x != x)
        return 0;
    float u;
    if (x < innerLow)
        u = (x - outerLow) / risingWidth;
    else if (x <= innerHigh)
        return level;
    else
        u = (outerHigh - x) / fallingWidth;
    float shaped = focusLinear * u + focusSquare * u * u;
    if (!(shaped > 0.0f))
        shaped = 0.0f;
    if (!(shaped < 1.0f))
        shaped = 1.0f;
    return SaturatingTrunc(double(float(level) * shaped));
}
