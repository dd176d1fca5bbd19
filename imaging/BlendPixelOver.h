// "Over" of one straight-colour pixel onto another: the last step of every flat composite.
#pragma once
#include <cstdint>

// Lays *source over *destination (both B, G, R, A in memory, colour not premultiplied).
inline void BlendPixelOver(uint32_t* destination, const uint32_t* source)
{
    const uint32_t s = *source;
    const uint32_t d = *destination;
    const int32_t sa = int32_t(s >> 24);
    const int32_t da = int32_t(d >> 24);
    if (sa == 0)
        return;
    if (sa == 255 || da == 0) {
        *destination = s;
        return;
    }
    uint32_t out;
    if (da == 255) {
        out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t sc = int32_t((s >> shift) & 255);
            const int32_t dc = int32_t((d >> shift) & 255);
            out |= uint32_t((dc + (((sc - dc) * sa) >> 8)) & 255) << shift;
        }
    } else {
        // What shows of the destination through the source, as a share of the new alpha.
        const int32_t l = ((255 - sa) * da) >> 8;
        const int32_t a = sa + l;
        out = uint32_t(a) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const int32_t sc = int32_t((s >> shift) & 255);
            const int32_t dc = int32_t((d >> shift) & 255);
            out |= uint32_t((sa * sc + l * dc) / a) << shift;
        }
    }
    *destination = out;
}

// The same for a source laid at an opacity (255 full): its alpha is scaled first, kept to 8 bits.
inline uint32_t BlendPixelOverAt(uint32_t source, uint32_t destination, uint32_t opacity)
{
    if (opacity != 255)
        source = (source & 0x00FFFFFFu) | (((opacity * (source >> 24)) >> 8) & 255u) << 24;
    BlendPixelOver(&destination, &source);
    return destination;
}
