// The nudge against a plain copy of its pixel rule, written out per byte and per pixel: noise
// images of several widths (narrow ones that never fill four lanes, wide ones that do), offsets
// of either sign, the weights' rounding overshoot, offsets of a pixel or more (weights out of
// 0..256), both the replacing and the laid-over writes, on the calling thread and on a pool.
#include "imaging/BlendPixelOver.h"
#include "imaging/NudgePixWorld.h"
#include "imaging/ReferenceRandom.h"

#include "tests/support/PixWorldHelpers.h"
#include "tests/support/TestHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

uint32_t NoisePixel(ReferenceRandom& random)
{
    const uint32_t colour = uint32_t(random.Next()) | uint32_t(random.Next()) << 15;
    const int32_t pick = random.Next() & 3;
    const uint32_t alpha = pick == 0 ? 0u : (pick == 1 ? 255u : uint32_t(random.Next() & 255));
    return (colour & 0x00FFFFFFu) | alpha << 24;
}

// Per byte (sum of p x w) >> 8, as four separate products.
uint32_t SlowMix(const uint32_t p[4], const int32_t w[4])
{
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        int32_t sum = 0;
        for (int i = 0; i < 4; ++i)
            sum += int32_t((p[i] >> (8 * k)) & 255u) * w[i];
        out |= (uint32_t(sum >> 8) & 255u) << (8 * k);
    }
    return out;
}

// The whole target as the nudge defines it, from the scratch image.
std::vector<uint32_t> SlowNudge(const std::vector<uint32_t>& scratch, const std::vector<uint32_t>& before, int width,
                                int height, const NudgeWeights& w, bool right, bool down, bool over, int opacity)
{
    std::vector<uint32_t> out = before;
    const auto at = [&](int r, int c) { return scratch[size_t(r) * size_t(width) + size_t(c)]; };
    for (int r = 0; r < height; ++r) {
        const int a = down ? (r > 0 ? r - 1 : 0) : r;
        const int b = down ? r : (r + 1 < height ? r + 1 : height - 1);
        for (int c = 0; c < width; ++c) {
            uint32_t pixel;
            const bool edge = right ? c == 0 : c == width - 1;
            if (edge) {
                const uint32_t p[4] = {at(a, c), at(b, c), 0, 0};
                const int32_t ws[4] = {w.topSum, w.bottomSum, 0, 0};
                pixel = SlowMix(p, ws);
            } else {
                const int left = right ? c - 1 : c;
                const uint32_t p[4] = {at(a, left), at(a, left + 1), at(b, left), at(b, left + 1)};
                const int32_t ws[4] = {w.w00, w.w01, w.w10, w.w11};
                pixel = SlowMix(p, ws);
            }
            uint32_t& o = out[size_t(r) * size_t(width) + size_t(c)];
            if (!over) {
                o = pixel;
                continue;
            }
            if (opacity != 255)
                pixel = (pixel & 0x00FFFFFFu) | ((uint32_t((int32_t(pixel >> 24) * opacity) >> 8) & 255u) << 24);
            BlendPixelOver(&o, &pixel);
        }
    }
    return out;
}

}  // namespace

TEST(NudgePixWorldReference, EveryByteAsThePlainRuleGivesIt)
{
    const struct {
        float dx, dy;
    } offsets[] = {{0.3f, 0.0f},   {-0.3f, 0.0f},   {0.0f, 0.45f},       {-0.5f, -0.25f},     {0.49f, -0.49f},
                   {0.0f, 0.0f},   {-1.0f / 32, -2.0f / 32}, {0.999f, 0.001f}, {1.5f, 0.2f}, {-2.25f, 1.75f}};
    const int widths[] = {1, 2, 4, 5, 6, 9, 37};
    int run = 0;
    for (const auto& o : offsets)
        for (int width : widths)
            for (bool over : {false, true}) {
                // Short images are one group of rows; tall ones are split among the threads.
                const int height = run % 2 == 0 ? 3 + run % 4 : 37 + run % 5;
                const int threads = run % 4 < 2 ? 1 : 4;
                const int opacity = run % 3 == 0 ? 255 : 128 + run % 100;
                ++run;
                TestHost host(threads);
                host.SetMultiprocessing(threads > 1);
                auto target = pixworld_test::FilledWorld(width, height, 0);
                ReferenceRandom random(uint32_t(run * 977 + 5));
                std::vector<uint32_t> before, scratch;
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        before.push_back(target->PixelRow(y)[x] = NoisePixel(random));
                NudgePixWorld nudge(&host, target.get(), o.dx, o.dy, uint8_t(over ? 1 : 0), int16_t(opacity));
                ASSERT_TRUE(nudge.ok);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        scratch.push_back(nudge.scratch->PixelRow(y)[x] = NoisePixel(random));
                const std::vector<uint32_t> expected =
                    SlowNudge(scratch, before, width, height, nudge.weights, nudge.shiftRight != 0,
                              nudge.shiftDown != 0, over, opacity);
                nudge.Run();
                EXPECT_EQ(pixworld_test::Pixels(*target), expected)
                    << "offset " << o.dx << "," << o.dy << " width " << width << " over " << over << " threads " << threads;
            }
}
