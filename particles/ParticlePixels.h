// Per-pixel arithmetic of the particle drawing on packed B, G, R, A pixels: the weighted sums of
// the block fill (two channels at a time; every weighted channel stays below 2^16, so the lanes
// never mix) and the "over" rule with which particles are laid on their destination.
#pragma once
#include <cstdint>

namespace particle_pixels {

// (a x wa + b x wb) >> 8 per channel; wa + wb <= 256.
inline uint32_t Mix2(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb)
{
    const uint32_t rb = (a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb;
    const uint32_t ag = ((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb;
    return ((rb >> 8) & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

// Four taps; the weights add up to at most 256.
inline uint32_t Mix4(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb, uint32_t c, uint32_t wc, uint32_t d,
                     uint32_t wd)
{
    const uint32_t rb = (a & 0x00FF00FFu) * wa + (b & 0x00FF00FFu) * wb + (c & 0x00FF00FFu) * wc +
                        (d & 0x00FF00FFu) * wd;
    const uint32_t ag = ((a >> 8) & 0x00FF00FFu) * wa + ((b >> 8) & 0x00FF00FFu) * wb +
                        ((c >> 8) & 0x00FF00FFu) * wc + ((d >> 8) & 0x00FF00FFu) * wd;
    return ((rb >> 8) & 0x00FF00FFu) | (ag & 0xFF00FF00u);
}

inline uint32_t WithAlpha(uint32_t p, uint32_t a)
{
    return (p & 0x00FFFFFFu) | (a << 24);
}

// Exact quotient n / d for n < 2^17 and 1 <= d <= 255 without a division: n x ceil(2^32 / d)
// >> 32 (the error stays below 1 / d for such n). Kept in 64 bits: 2^32 itself is d = 1's.
struct Reciprocals {
    uint64_t value[256];
    Reciprocals()
    {
        value[0] = 0;
        for (uint64_t d = 1; d < 256; ++d)
            value[d] = ((uint64_t(1) << 32) + d - 1) / d;
    }
};
extern const Reciprocals kReciprocals;

inline uint32_t DivideSmall(uint32_t n, uint32_t d)
{
    return uint32_t((uint64_t(n) * kReciprocals.value[d]) >> 32);
}

// Lays s over d: alpha 0 leaves d; alpha 255 or a transparent d copies s; an opaque d moves each
// colour by ((s - d) x alpha) >> 8 (signed) and stays opaque; otherwise k = ((255 - sA) x dA) >> 8,
// the new alpha sA + k, each colour (sA x s + d x k) / new alpha.
inline void BlendOver(uint32_t* dest, uint32_t s)
{
    const uint32_t sa = s >> 24;
    if (sa == 0)
        return;
    const uint32_t d = *dest;
    const uint32_t da = d >> 24;
    if (sa == 255 || da == 0) {
        *dest = s;
        return;
    }
    // The channels one by one with fixed shifts: a loop over them shifted by a register.
    if (da == 255) {
        auto moved = [&](int shift) {
            const int32_t sc = int32_t((s >> shift) & 255u);
            const int32_t dc = int32_t((d >> shift) & 255u);
            return uint32_t((dc + (((sc - dc) * int32_t(sa)) >> 8)) & 255) << shift;
        };
        *dest = 0xFF000000u | moved(0) | moved(8) | moved(16);
        return;
    }
    const uint32_t k = ((255 - sa) * da) >> 8;
    const uint32_t na = sa + k;
    const uint64_t reciprocal = kReciprocals.value[na];
    auto mixed = [&](int shift) {
        const uint32_t n = sa * ((s >> shift) & 255u) + ((d >> shift) & 255u) * k;
        return (uint32_t((n * reciprocal) >> 32) & 255u) << shift;
    };
    *dest = na << 24 | mixed(0) | mixed(8) | mixed(16);
}

}  // namespace particle_pixels
