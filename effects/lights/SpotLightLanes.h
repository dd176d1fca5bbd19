// The spot light's falloff and its projected pattern worked eight pixels at a time where the
// processor has AVX2, by the same steps as the four-lane falloff and the one-pixel pattern read. The
// pattern lanes take pixels whose every step stays in the common range (the fixed multiplies'
// integer forms, no saturation, a bilinear block wholly inside the pattern) and leave the others
// to the one-pixel read. The file holding the lanes is built for AVX2, so it reads plain data only.
#pragma once
#include <cstdint>

struct SpotPatternLaneTerms {
    const int32_t* acrossColumn = nullptr;
    const int32_t* depthColumn = nullptr;
    const int32_t* alongColumn = nullptr;
    const int32_t* alongItems = nullptr;  // the along table from its origin
    int32_t alongOrigin = 0;
    const int32_t* depthItems = nullptr;
    int32_t depthOrigin = 0;
    const int32_t* rowScaleItems = nullptr;
    int32_t centreRow = 0;
    int32_t centreColumn = 0;
    int32_t rowLimit = 0;
    // The bilinear view's pixels: row r at pixels + r x stride, sampleHeight rows of sampleWidth.
    const uint32_t* pixels = nullptr;
    int32_t stride = 0;
    int32_t sampleWidth = 0;
    int32_t sampleHeight = 0;
};

// PatternLuminance of the pattern at columns c .. c + 7 of the row whose across, depth and along
// terms are given, into out; a set bit n of the result: column c + n left to the one-pixel read.
int32_t SpotPatternLuminanceAvx2(const SpotPatternLaneTerms& terms, int32_t acrossRow, int32_t depthRow,
                                 int32_t alongRow, int32_t c, int32_t out[8]);

// SpotPatternLuminanceAvx2 for a light whose pattern row is known per column (rowOfColumn, 24.8,
// saturated) and whose depth scale is the row's.
int32_t SpotPatternLuminanceByColumnAvx2(const SpotPatternLaneTerms& terms, const int32_t* rowOfColumn,
                                         int32_t acrossAtRow, int32_t depthScale, int32_t c, int32_t out[8]);

// A falloff profile's numbers (FalloffCurve's).
struct SpotProfileLaneTerms {
    float k = 0.0f, s = 0.0f, m = 0.0f, knee = 0.0f, amplitude = 0.0f, amplitudeSlope = 0.0f;
};

struct SpotFalloffLaneTerms {
    const float* secondSquared = nullptr;  // none: the four-lane form serves
    const int32_t* arcTan = nullptr;       // the 24.8 degree arc tangent table
    const int32_t* sine = nullptr;         // the per-degree sine table
    int32_t direction24 = 0;
    float majorSquared = 0.0f, minorSquared = 0.0f, axesProduct = 0.0f;
    uint8_t ring = 0, twoProfiles = 0;
    float hotSpot = 0.0f, blendZone = 0.0f, ringInner = 0.0f, ringRiseEnd = 0.0f, ringPlateauEnd = 0.0f;
    int32_t innerLevel = 0;
    SpotProfileLaneTerms profileA, profileB;
};

// The falloff (16.16) of the pixels at columns c .. c + 8 groups - 1 of a row, dx8 the first one's
// column offset from the pool's centre, dy8 and dy2 the row's.
void SpotFalloffAvx2(const SpotFalloffLaneTerms& terms, int32_t c, int32_t dx8, int32_t dy8, float dy2, int32_t* F,
                     int32_t groups);

// The attenuation's terms: the column terms of the squared distance and the attenuated intensity
// by integer root from rootLow on.
struct SpotAttenuationLaneTerms {
    const int32_t* columnLightDistance = nullptr;
    const int32_t* baseByRoot = nullptr;  // none: the lanes do not serve
    uint32_t rootLow = 0;
    uint32_t rootCount = 0;
    int32_t heightTerm = 0;
};

// The outputs of columns c .. c + 7 of a row whose falloffs are F: the attenuation a times F,
// (a F) >> 16, or with luminances L, (a ((F L) >> 16)) >> 16 with F L wrapped to 32 bits unsigned.
// A set bit n of the result: column c + n's distance is outside the table, its output the caller's
// to work.
int32_t SpotValuesAvx2(const SpotAttenuationLaneTerms& terms, int32_t c, int32_t rowDistance16, const int32_t* F,
                       const int32_t* L, int32_t* out);

// The lanes of the falloff and the pattern read now: 8 where the processor and the system have
// AVX2, else 1 (the pattern) or 4 (the falloff).
int32_t SpotLightLanesInUse();
// Test seam: at most this many lanes (1 or 8).
void SetSpotLightLaneLimitForTest(int32_t lanes);
