// The quotient by one multiplication must equal integer division wherever the area sampler uses it:
// divisors (t x 255) >> 8 with the sums scaled by 256, and quotients up to a little past 255.
#include "imaging/ExactQuotient.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

uint32_t Fast(uint32_t n, uint32_t d)
{
    return uint32_t(_mm_cvtsi128_si32(FloorQuotients(_mm_cvtsi32_si128(int(n)), QuotientFactor(d, 256.0))));
}

// Both sides are step functions of n that never fall: equal where the true quotient steps and just
// before, they are equal everywhere between. The sums stay below 2^30.
void CheckDivisor(uint32_t d, uint32_t maxQuotient)
{
    for (uint32_t k = 0; k <= maxQuotient; ++k) {
        const uint64_t n = (uint64_t(k) * d + 255) / 256;  // the least n with n 256 / d >= k
        if (n >= (uint64_t(1) << 30))
            return;
        for (uint64_t m : {n, n == 0 ? 0 : n - 1}) {
            const uint32_t expected = uint32_t(m * 256 / d);
            ASSERT_EQ(expected, Fast(uint32_t(m), d)) << "n " << m << " d " << d;
        }
    }
}

}  // namespace

TEST(ExactQuotient, EqualsIntegerDivisionAtEveryStepOfSmallDivisors)
{
    for (uint32_t d = 1; d < (1u << 16); ++d)
        CheckDivisor(d, 300);
}

TEST(ExactQuotient, EqualsIntegerDivisionOverTheLargeDivisors)
{
    // The largest divisor of a box under 128 pixels each way, and a spread below it.
    for (uint32_t d = 1u << 16; d < (1u << 24); d += 4099)
        CheckDivisor(d, 300);
    CheckDivisor((((1u << 24) - 1) * 255u) >> 8, 300);
    // Powers of two: 1 / d is exact there and the step up alone makes the product reach n / d.
    for (uint32_t d = 1; d < (1u << 24); d <<= 1)
        CheckDivisor(d, 70000);
}
