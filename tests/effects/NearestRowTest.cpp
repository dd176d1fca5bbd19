// The draft row of nearest samples against the one-point sampler.
#include "effects/shared/NearestRow.h"
#include "tests/effects/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(NearestRow, MatchesThePointSamplerAtEveryBorder)
{
    auto source = effect_test::CardWorld(5, 4);
    // Limits one pixel short of the source, so that the limits and the sampler's own edges differ.
    const SampledPixWorld sampler(*source, 4, 5, 0, SampledPixWorld::kNearestSampling);
    ASSERT_TRUE(sampler.ok);
    // Rounding truncates towards zero: -255 .. -129 still reach row or column 0, -384 does not;
    // 4 x 256 - 129 is the last row, 4 x 256 - 128 beyond; huge values wrap.
    const int32_t values[] = {0, 127, 128, -128, -129, -383, -384, -385, 895, 1023 - 128, 1024 - 128, 1151,
                              1280 - 129, 1280 - 128, INT32_MAX, INT32_MIN, -1};
    std::vector<MappedPoint> points;
    for (int32_t v : values)
        for (int32_t h : values)
            points.push_back(MappedPoint{v, h});
    const int32_t n = int32_t(points.size());
    const struct {
        uint32_t limitV, limitH;
    } limits[] = {{UINT32_MAX, UINT32_MAX}, {3 * 256, 4 * 256}, {0, 0}};
    for (const auto& l : limits) {
        std::vector<uint32_t> out(size_t(n), 0x12345678u);
        SampleNearestRow(sampler, points.data(), out.data(), n, l.limitV, l.limitH);
        for (int32_t x = 0; x < n; ++x) {
            const MappedPoint p = points[size_t(x)];
            uint32_t expected = 0;
            if (uint32_t(p.v) <= l.limitV && uint32_t(p.h) <= l.limitH)
                sampler.SampleNearest(p.v, p.h, &expected);
            ASSERT_EQ(expected, out[size_t(x)]) << p.v << " " << p.h << " limits " << l.limitV;
        }
    }
}
