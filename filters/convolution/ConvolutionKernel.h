// The one-dimensional integer kernel of every blur engine: weights symmetric about the middle tap,
// built from a Gaussian profile by the blurs and read by the one- and two-dimensional passes.
#pragma once
#include <cstdint>

class ConvolutionKernel {
public:
    // The half-profile never exceeds 2,000 taps, so a kernel never exceeds 3,999.
    static constexpr int32_t kMaxHalfCount = 2000;
    static constexpr int32_t kCapacity = 2 * kMaxHalfCount - 1;

    // Allocates the weights (an allocation failure propagates); count 0.
    ConvolutionKernel();
    virtual ~ConvolutionKernel();
    ConvolutionKernel(const ConvolutionKernel&) = delete;
    ConvolutionKernel& operator=(const ConvolutionKernel&) = delete;

    // weightSum, the sign of the weights (a negative sum negates them all), allNonNegative, centre.
    void ComputeSums();
    // The kernel at a fractional tap position, falling linearly to 0 one tap beyond each end.
    int32_t SampleAt(float x) const;
    // Zeroes all taps but those `spacing` apart (from the middle tap when anchored, else from tap 0
    // keeping the last), fading between the patterns of the two whole spacings around it.
    void ThinToSpacedTaps(float spacing, bool anchoredAtCentre);

    // Mirrors profile[0 .. half - 1] (profile[0] the middle tap) after trimming its zero tail and
    // cutting it to width / 2 - 1 and height / 2 - 1 of the blurred image, then ComputeSums.
    void SetFromHalfProfile(const int32_t* profile, int32_t half, int32_t width, int32_t height);

    int32_t* weights;
    int32_t count = 0;
    int32_t halfCount = 0;
    int32_t centre = 0;
    int32_t centreOffset = 0;
    int32_t weightSum = 0;
    bool allNonNegative = true;
};

// The Gaussian profile peak x exp(-i^2 / (2 radius^2)), truncated, into profile[0 .. 1999] up to
// the first entry below cutOff; answers that entry's index (2,000 when none falls below). A radius
// of 0 (or one that is not a number) gives 0. profile must hold kMaxHalfCount + 1 entries; those
// from the answer on are 0.
int32_t BuildGaussianProfile(int32_t* profile, float radius, float peak, float cutOff);
