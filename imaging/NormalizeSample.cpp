#include "imaging/NormalizeSample.h"

uint32_t* NormalizeSample(uint32_t* out, const uint32_t sums[4], uint32_t total)
{
    const uint32_t t = total < 2u ? 2u : total;
    uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
        uint32_t channel;
        // Below 2^24 the sum x 256 still fits 32 bits; above it the divisor drops 8 bits instead.
        if (t < (1u << 24))
            channel = (sums[k] * 256u) / ((t * 255u) >> 8);
        else
            channel = sums[k] / ((((t >> 8) * 255u) >> 8));
        if (channel > 255u)
            channel = 255u;
        pixel |= channel << (8 * k);
    }
    *out = pixel;
    return out;
}
