// The fixed-point normalisation shared by the one- and two-dimensional convolutions, and their
// per-channel accumulator. A weighted sum comes back to 8 bits as (sum x scale + remainder) >>
// shift, where scale is 2^shift over the weight sum and the remainder makes a window of 255s give
// exactly 255.
#pragma once
#include <cstdint>

// Totals in the order blue, green, red, alpha.
struct ChannelSums {
    int32_t blue = 0;
    int32_t green = 0;
    int32_t red = 0;
    int32_t alpha = 0;
};

struct EdgeNormalisation {
    int32_t scale;
    int32_t remainder;
};

// Scale and remainder for a weight sum with the given shift; a sum of 0 counts as 1.
EdgeNormalisation NormalisationFor(int32_t weightSum, int32_t shift);

class Convolution {
public:
    Convolution() = default;

    // Shift 23 without a negative weight (set allNonNegative first), else 16; then scale and
    // remainder for the sum.
    void SetNormalisation(int32_t weightSum);

    int32_t scale = 0;
    int32_t remainder = 0;
    bool allNonNegative = true;
    int32_t shift = 23;
    bool alphaWeighted = false;
};

// Colour x alpha / 255 as the alpha-weighted kernels take it: (colour x (alpha x 32897)) >> 23.
inline uint32_t AlphaWeightedColour(uint32_t colour, uint32_t alpha)
{
    return (colour * (alpha * 32897u)) >> 23;
}

// colour x 255 / alpha, truncated, exactly: colour <= alpha (every colour sum is at most its alpha
// sum), so the quotient is at most 255 and the reciprocal's rounding error (below 2^-44) stays
// far under the smallest distance of a true fraction from a whole number (1 / alpha >= 2^-31);
// the small bias keeps a whole quotient whole.
inline int32_t AlphaWeightedMean(int32_t colour, double reciprocal)
{
    return int32_t(double(colour) * reciprocal + 9.094947017729282e-13);
}

// One output pixel of an alpha-weighted kernel: colours are the alpha-weighted means, alpha the
// plainly scaled alpha total; no alpha gives 0. Computed wide, so wide kernels cannot overflow.
inline uint32_t StoreAlphaWeighted(int32_t blue, int32_t green, int32_t red, int32_t alpha, int32_t scale,
                                   int32_t remainder)
{
    if (alpha == 0)
        return 0;
    const double reciprocal = 255.0 / double(alpha);
    const uint32_t b = uint32_t(AlphaWeightedMean(blue, reciprocal));
    const uint32_t g = uint32_t(AlphaWeightedMean(green, reciprocal));
    const uint32_t r = uint32_t(AlphaWeightedMean(red, reciprocal));
    const uint32_t a = uint32_t((int64_t(alpha) * scale + remainder) >> 23);
    return (b & 255) | (g & 255) << 8 | (r & 255) << 16 | (a & 255) << 24;
}
