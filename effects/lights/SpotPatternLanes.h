// The spot light's projected pattern read eight pixels at a time where the processor has AVX2: its
// luminance by the same integer steps as the one-pixel read, for pixels whose every step stays in
// the common range (the fixed multiplies' integer forms, no saturation, a bilinear block wholly
// inside the pattern). The others are left to the one-pixel read. The file holding the lanes is
// built for AVX2, so it reads plain data only.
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

// The lanes of the pattern read now: 8 where the processor and the system have AVX2, else 1.
int32_t SpotPatternLanesInUse();
// Test seam: at most this many lanes (1 or 8).
void SetSpotPatternLaneLimitForTest(int32_t lanes);
