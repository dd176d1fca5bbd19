#include "mapping/SaturatingTruncLanes.h"

#include "effects/shared/FixedPoint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// Every lane against the scalar truncation: the edges of the int32 range on both sides, no number,
// infinities, halves and random floats of every size, each value tried in every lane.
TEST(SaturatingTruncLanes, EachLaneEqualsTheScalarTruncation)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 2.9f, -2.9f, nan, -nan, inf, -inf,
                                 2147483648.0f, -2147483648.0f, 2147483520.0f, -2147483520.0f, 4294967296.0f,
                                 -4294967296.0f, 1e30f, -1e30f, 8388607.5f, -8388607.5f, 1e-30f};
    std::mt19937 random(7);
    for (int i = 0; i < 4000; ++i) {
        uint32_t bits = random();
        float f;
        std::memcpy(&f, &bits, 4);
        values.push_back(f);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        for (int lane = 0; lane < 4; ++lane) {
            float in[4] = {1.5f, -7.25f, 3.0f, 100.75f};
            in[lane] = values[i];
            int32_t out[4];
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), SaturatingTruncLanes(_mm_loadu_ps(in)));
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(SaturatingTrunc(double(in[k])), out[k]) << "value " << in[k] << " lane " << k;
        }
    }
}
