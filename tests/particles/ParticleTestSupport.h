// Shared by the particle tests: seeding the reference generator so that its next draw is a chosen
// value, gradients to cut into particles, and a checksum of a whole image.
#pragma once
#include "imaging/PixWorld.h"
#include "imaging/ReferenceRandom.h"

#include <cstdint>

namespace particle_test {

// The inverse of the generator's multiplier modulo 2^32 (Newton's iteration).
inline uint32_t InverseMultiplier()
{
    const uint32_t a = 1103515245u;
    uint32_t x = a;
    for (int i = 0; i < 5; ++i)
        x *= 2u - a * x;
    return x;
}

// Seeds this thread's generator so that its next draw is `draw` (0 .. 32767).
inline void SeedForNextDraw(int32_t draw)
{
    const uint32_t next = uint32_t(draw) << 16;
    SeedReferenceRandom(int32_t((next - 12345u) * InverseMultiplier()));
}

inline uint32_t Px(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255)
{
    return b | g << 8 | r << 16 | a << 24;
}

// Red rising to the right, green downward, blue from both, opaque.
inline void FillGradient(PixWorld& w)
{
    const int width = w.Width(), height = w.Height();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            w.PixelRow(y)[x] = Px(uint32_t(x * 255 / (width > 1 ? width - 1 : 1)),
                                  uint32_t(y * 255 / (height > 1 ? height - 1 : 1)), uint32_t((x * 7 + y * 13) & 255));
}

// FNV-1a over the pixels, rows from the top.
inline uint32_t Checksum(const PixWorld& w)
{
    uint32_t h = 2166136261u;
    for (int y = 0; y < w.Height(); ++y)
        for (int x = 0; x < w.Width(); ++x) {
            uint32_t p = w.PixelRow(y)[x];
            for (int k = 0; k < 4; ++k) {
                h ^= (p >> (8 * k)) & 255u;
                h *= 16777619u;
            }
        }
    return h;
}

}  // namespace particle_test
