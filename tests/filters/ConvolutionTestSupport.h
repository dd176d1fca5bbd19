// Images for the convolution and resampling tests: filled by a function of (x, y), random from the
// reference generator, and read back pixel by pixel.
#pragma once
#include "imaging/PixWorld.h"
#include "imaging/ReferenceRandom.h"
#include "tests/support/PixWorldHelpers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace convolution_test {

// Blue takes the lowest byte and alpha the highest, so Pixel(1, 2, 3, 4) is 0x04030201. Nothing is
// masked: a value above 255 would run into the next channel.
inline uint32_t Pixel(uint32_t blue, uint32_t green, uint32_t red, uint32_t alpha)
{
    return blue | green << 8 | red << 16 | alpha << 24;
}

inline uint32_t Byte(uint32_t p, int channel)
{
    return (p >> (8 * channel)) & 255u;
}

// Calls f once per pixel, row by row from y = 0 and left to right, so a function with state, like
// the generator in RandomWorld, fills the image in a repeatable order.
inline std::unique_ptr<PixWorld> MakeWorld(int width, int height, const std::function<uint32_t(int, int)>& f,
                                           bool bottomUp = true)
{
    const Rect r = pixworld_test::Frame(width, height, bottomUp);
    auto w = std::make_unique<PixWorld>(&r);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w->PixelRow(y)[x] = f(x, y);
    return w;
}

inline std::unique_ptr<PixWorld> RandomWorld(int width, int height, uint32_t seed, bool bottomUp = true)
{
    ReferenceRandom random(seed);
    return MakeWorld(
        width, height,
        [&](int, int) {
            // Drawn into named values first: C++ leaves the evaluation order of arguments open, so
            // calls written inside Pixel(...) could swap channels between compilers.
            const uint32_t a = uint32_t(random.Next()) & 255u, b = uint32_t(random.Next()) & 255u;
            const uint32_t c = uint32_t(random.Next()) & 255u, d = uint32_t(random.Next()) & 255u;
            return Pixel(a, b, c, d);
        },
        bottomUp);
}

inline std::unique_ptr<PixWorld> Uniform(int width, int height, uint32_t value)
{
    return MakeWorld(width, height, [=](int, int) { return value; });
}

using pixworld_test::Pixels;

}  // namespace convolution_test
