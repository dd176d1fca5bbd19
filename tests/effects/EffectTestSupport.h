// Shared by the distortion tests: random images, copies and comparisons of whole images.
#pragma once
#include "imaging/PixWorld.h"
#include "imaging/ReferenceRandom.h"
#include "tests/support/PixWorldHelpers.h"

#include <cstring>
#include <memory>

namespace effect_test {

// An image of its own in either row order, every byte random (full 0..255 range, alpha included).
inline std::unique_ptr<PixWorld> RandomWorld(int width, int height, uint32_t seed, bool bottomUp = true)
{
    const Rect r = pixworld_test::Frame(width, height, bottomUp);
    auto w = std::make_unique<PixWorld>(&r);
    ReferenceRandom random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t p = 0;
            for (int k = 0; k < 4; ++k)
                p |= uint32_t(random.Next() & 255) << (8 * k);
            w->PixelRow(y)[x] = p;
        }
    return w;
}

// A smooth picture: bands that make any displacement visible.
inline std::unique_ptr<PixWorld> CardWorld(int width, int height)
{
    const Rect r = pixworld_test::Frame(width, height);
    auto w = std::make_unique<PixWorld>(&r);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w->PixelRow(y)[x] = 0xFF000000u | uint32_t((x * 7) & 255) << 16 | uint32_t((y * 11) & 255) << 8 |
                                uint32_t(((x + y) * 5) & 255);
    return w;
}

inline std::unique_ptr<PixWorld> CopyOf(const PixWorld& source)
{
    Rect r;
    source.GetBounds(&r);
    auto w = std::make_unique<PixWorld>(&r);
    w->CopyFrom(source);
    return w;
}

inline bool SameRow(const PixWorld& a, const PixWorld& b, int y)
{
    return std::memcmp(a.PixelRow(y), b.PixelRow(y), size_t(a.Width()) * 4) == 0;
}

}  // namespace effect_test
