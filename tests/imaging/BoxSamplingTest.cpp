// The widening of a box under a pixel that both quad samplers share, at the top of the 24.8
// range: a box whose widened end would not fit 32 bits has no room after it and grows backwards
// only. (The ordinary cases are the samplers' own tests.)
#include "imaging/BoxSampling.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

TEST(BoxSampling, BalanceSpanFindsNoRoomPastTheTopOfTheRange)
{
    const struct {
        int32_t lo, ext, limit, expectedLo, expectedExt;
    } cases[] = {
        // A point: pad 128; lo + 128 passes 2^31 - 1.
        {INT32_MAX - 100, 0, INT32_MAX, INT32_MAX - 228, 128},
        // Half a pixel: pad 64; its end INT32_MAX - 10 moved on by 64 passes it too.
        {INT32_MAX - 138, 128, INT32_MAX, INT32_MAX - 202, 192},
    };
    for (const auto& c : cases) {
        int32_t lo = c.lo, ext = c.ext;
        BalanceSpan(&lo, &ext, c.limit);
        EXPECT_EQ(c.expectedLo, lo) << c.lo << "+" << c.ext;
        EXPECT_EQ(c.expectedExt, ext) << c.lo << "+" << c.ext;
    }
}
