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

// Pixel (c, r) of a w by h particle block at fractions (fx, fy) of a pixel (gx = 256 - fx, gy =
// 256 - fy; w00 .. w11 the four corner weights), from S(row, column) of its source window: each
// block pixel mixes a source pixel with its neighbours up and left, and outside the window of
// w - 1 by h - 1 pixels a tap weighs nothing.
template <class Source>
uint32_t SlowBlockPixel(Source S, int32_t r, int32_t c, int32_t w, int32_t h, uint32_t fx, uint32_t fy,
                        uint32_t w00, uint32_t w01, uint32_t w10, uint32_t w11, int32_t level)
{
    const uint32_t gx = 256 - fx, gy = 256 - fy;
    const bool top = r == 0, bottom = r == h - 1, left = c == 0, right = c == w - 1;
    if (top && left)
        return SlowCovered(S(0, 0), w00, level);
    if (top && right)
        return SlowCovered(S(0, w - 2), w01, level);
    if (bottom && left)
        return SlowCovered(S(h - 2, 0), w10, level);
    if (bottom && right)
        return SlowCovered(S(h - 2, w - 2), w11, level);
    if (top)
        return SlowCovered(SlowMix2(S(0, c - 1), fx, S(0, c), gx), gy, level);
    if (bottom)
        return SlowCovered(SlowMix2(S(h - 2, c - 1), fx, S(h - 2, c), gx), fy, level);
    if (left)
        return SlowCovered(SlowMix2(S(r - 1, 0), fy, S(r, 0), gy), gx, level);
    if (right)
        return SlowCovered(SlowMix2(S(r - 1, w - 2), fy, S(r, w - 2), gy), fx, level);
    return SlowFaded(SlowMix4(S(r, c), w00, S(r, c - 1), w01, S(r - 1, c), w10, S(r - 1, c - 1), w11), level);
}

}  // namespace particle_test
