/*
 * Derives the integer scale by truncating division and the remainder that makes up for the
 * truncation.
 */
#include "filters/convolution/Convolution.h"

EdgeNormalisation NormalisationFor(int32_t weightSum, int32_t shift)
{
    const int32_t sum = weightSum == 0 ? 1 : weightSum;
    const int32_t one = int32_t(1) << shift;
    const int32_t scale = one / sum;
    // Sum 3 with shift 16 gives scale 21845 and remainder 255: (765 x 21845 + 255) >> 16 = 255.
    return {scale, int32_t((int64_t(one) - int64_t(scale) * sum) * 255)};
}

void Convolution::SetNormalisation(int32_t weightSum)
{
    shift = allNonNegative ? 23 : 16;
    const EdgeNormalisation n = NormalisationFor(weightSum, shift);
    scale = n.scale;
    remainder = n.remainder;
}
