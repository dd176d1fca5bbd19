/*
 * Turns weighted channel sums into packed pixels by dividing them by an area. Edge boxes need two
 * divisors, so colour and alpha are normalized apart and their bytes merged; boxes too large for
 * that are divided here directly.
 */
#include "imaging/BoxSampling.h"

void NormalizeWideSample(uint32_t* out, const uint64_t sums[4], uint64_t total)
{
    // A total of 1 would give the divisor 255 >> 8 = 0; 2 gives 510 >> 8 = 1.
    const uint64_t t = total < 2u ? 2u : total;
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
        uint64_t channel;
        if (t < (uint64_t(1) << 24))
            channel = (sums[k] * 256u) / ((t * 255u) >> 8);
        else
            channel = sums[k] / ((((t >> 8) * 255u) >> 8));
        // A full white pixel has sum 65280 and total 65536, so its quotient is 256, which would
        // spill into the next channel.
        if (channel > 255u)
            channel = 255u;
        pixel |= uint32_t(channel) << (8 * k);
    }
    *out = pixel;
}

uint32_t NormalizeEdgeSums(const uint64_t total[4], int32_t w, int32_t h, uint64_t coveredArea)
{
    if (w < 65536 && h < 65536) {
        const uint64_t colour[4] = {total[0], total[1], total[2], 0};
        const uint64_t alpha[4] = {0, 0, 0, total[3]};
        uint32_t colourPixel, alphaPixel;
        NormalizeWideSample(&colourPixel, colour, coveredArea);
        NormalizeWideSample(&alphaPixel, alpha, uint64_t(uint32_t(w)) * uint64_t(uint32_t(h)));
        return (colourPixel & 0x00FFFFFFu) | (alphaPixel & 0xFF000000u);
    }
    uint32_t pixel = 0;
    const uint64_t divisor = (((coveredArea >> 8) * 255u) >> 8);
    uint32_t sliver = 0;
    // Covered areas below 512 end here: 511 >> 8 is 1, and 255 >> 8 is 0.
    if (divisor == 0) {
        // A wide box touching the source in a sliver: the sliver's own colour.
        const uint64_t colour[4] = {total[0], total[1], total[2], 0};
        NormalizeWideSample(&sliver, colour, coveredArea);
    }
    for (int k = 0; k < 3; ++k) {
        const uint64_t c = divisor == 0 ? ((sliver >> (8 * k)) & 255u) : total[k] / divisor;
        pixel |= uint32_t(c > 255u ? 255u : c) << (8 * k);
    }
    // The alpha of so large a box in floating point: its area does not fit the integer forms.
    const double a = double(total[3]) / (double(h) * double(w) * 0.0038909912109375);
    // Limited before the cast, as converting an out-of-range double is undefined.
    pixel |= uint32_t(a >= 255.0 ? 255.0 : (a > 0.0 ? a : 0.0)) << 24;
    return pixel;
}
