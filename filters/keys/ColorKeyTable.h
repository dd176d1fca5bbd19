// The linear color key: alpha scaled by factor[d] / 255, d the pixel's distance (0..767) from the
// key colour: the sum of the R, G, B differences, optionally weighted per channel, or a distance
// in HSL, in hue and saturation ("Chroma") or in hue alone. Below 3 x (Similarity - Softness) the
// factor is 0, from 3 x Similarity on 255, a linear ramp between. In keep-colour mode the alpha is
// pulled toward opaque instead: a pixel at the key colour becomes opaque.
#pragma once
#include <cstdint>

class Host;
class PixWorld;

enum : uint8_t { kMatchRGB = 0, kMatchHSL = 1, kMatchChroma = 2, kMatchHue = 3 };

// fmod(x, m) for x >= 0, else m - fmod(-x, m).
float WrapPositive(float x, float m);

class ColorKeyTable {
public:
    static constexpr int32_t kSize = 768;
    // Hue match: table steps per degree of hue difference, so that the farthest hue (180 degrees)
    // lies at 765, the farthest RGB distance, and Similarity 255 takes in every hue.
    static constexpr float kHueStepsPerDegree = 4.25f;

    // Weights are percent 0..100 (a value outside is held to that range).
    ColorKeyTable(float similarity, float redWeight, float greenWeight, float blueWeight, float softness,
                  uint32_t keyColour, bool useWeights, bool keepColour, uint8_t colourMatch);

    // Copies n pixels with their alphas keyed. A colour match the menu does not have keys nothing.
    void KeySpan(const uint32_t* source, uint32_t* destination, int32_t n) const;
    void operator()(const uint32_t* source, uint32_t* destination, int32_t n) const
    {
        KeySpan(source, destination, n);
    }

    // (256 (dR + dG + dB) + wR dR + wG dG + wB dB) / divisor, not capped.
    int32_t WeightedDistance(const uint32_t* pixel) const;
    // The distance by the colour match (capped at 767); -1 for a match the menu does not have.
    int32_t Distance(uint32_t pixel) const;
    int32_t HSLDistance(uint32_t pixel) const;
    // The HSL matches' distance from the hue (degrees, 0..180), saturation and lightness apart.
    int32_t PartsDistance(float hueApart, float saturationApart, float lightnessApart) const;

    int32_t factor[kSize];
    int32_t redWeight, greenWeight, blueWeight;
    int32_t divisor;
    uint32_t keyColour;
    bool useWeights;
    bool keepColour;
    uint8_t colourMatch;
    float keyHue, keySaturation, keyLightness;

private:
    void KeyHSLSpan(const uint32_t* source, uint32_t* destination, int32_t n) const;
    void KeyWeightedSpan(const uint32_t* source, uint32_t* destination, int32_t n) const;
    template <bool kWeighted>
    void KeyRGBSpan(const uint32_t* source, uint32_t* destination, int32_t n) const;

    // floor(n / divisor) for 0 <= n < 2^20 as (n x reciprocal) >> shift.
    uint32_t reciprocal;
    int32_t shift;
};

// outputCode 6 selects the keep-colour alpha; other codes are the caller's own finishing steps.
// False when the key could not run for want of memory (alert shown, destination as it was).
bool LinearColorKeyRows(Host* host, PixWorld* source, PixWorld* destination, float similarity, float redWeight,
                        float greenWeight, float blueWeight, float softness, uint32_t keyColour, float left, float top,
                        float right, float bottom, uint8_t region, uint8_t elsewhereTransparent, uint8_t outputCode,
                        uint8_t colourMatch);
