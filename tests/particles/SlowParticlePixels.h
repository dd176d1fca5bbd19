// The per-pixel rules of the particle drawing written plainly, channel by channel with true
// divisions: the slow references the particle tests compare the product's drawing with.
#pragma once
#include <cstdint>

namespace particle_test {

inline uint32_t SlowMix2(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= ((((a >> s) & 255u) * wa + ((b >> s) & 255u) * wb) >> 8 & 255u) << s;
    return out;
}

inline uint32_t SlowMix4(uint32_t a, uint32_t wa, uint32_t b, uint32_t wb, uint32_t c, uint32_t wc, uint32_t d,
                         uint32_t wd)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= ((((a >> s) & 255u) * wa + ((b >> s) & 255u) * wb + ((c >> s) & 255u) * wc +
                 ((d >> s) & 255u) * wd) >> 8 & 255u)
               << s;
    return out;
}

inline uint32_t SlowWithAlpha(uint32_t p, uint32_t a)
{
    return (p & 0x00FFFFFFu) | (a << 24);
}

inline void SlowOver(uint32_t* dest, uint32_t s)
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
    if (da == 255) {
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t sc = int32_t((s >> shift) & 255u);
            const int32_t dc = int32_t((d >> shift) & 255u);
            out |= uint32_t((dc + (((sc - dc) * int32_t(sa)) >> 8)) & 255) << shift;
        }
        *dest = out;
        return;
    }
    const uint32_t k = ((255 - sa) * da) >> 8;
    const uint32_t na = sa + k;
    uint32_t out = na << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((sa * ((s >> shift) & 255u) + ((d >> shift) & 255u) * k) / na) & 255u) << shift;
    *dest = out;
}

inline uint32_t SlowCovered(uint32_t p, uint32_t k, int32_t level)
{
    const uint32_t a = p >> 24;
    return SlowWithAlpha(p, level == 1 ? (a * k) >> 8 : (a * uint32_t(level) * k) >> 16);
}

inline uint32_t SlowFaded(uint32_t p, int32_t level)
{
    return level == 1 ? p : SlowWithAlpha(p, ((p >> 24) * uint32_t(level)) >> 8);
}

}  // namespace particle_test
