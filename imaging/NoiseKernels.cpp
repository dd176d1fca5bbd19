#include "imaging/NoiseKernels.h"

namespace {

inline int32_t Chan(uint32_t p, int shift) { return int32_t((p >> shift) & 255u); }

inline uint32_t AddAlpha(uint32_t p, int32_t v, int32_t amount, int32_t offset, uint8_t action)
{
    const int32_t n = action == 0 ? -v : v;
    const int32_t a = Chan(p, 24) + ((n * amount) >> 14) + offset;
    return (p & 0x00FFFFFFu) | uint32_t(a < 0 ? 0 : (a > 255 ? 255 : a)) << 24;
}

inline uint32_t Ink(uint32_t p, uint32_t ink) { return (p & 0xFF000000u) | (ink & 0x00FFFFFFu); }

// mask ? chosen : other without a branch: the masks are random, so a branch would be mispredicted
// on every other pixel.
inline uint32_t Pick(uint8_t mask, uint32_t chosen, uint32_t other)
{
    const uint32_t m = 0u - uint32_t(mask != 0);
    return (chosen & m) | (other & ~m);
}

template <bool Clip>
inline uint32_t Limited(int32_t v)
{
    if (!Clip)
        return uint32_t(v) & 255u;
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

template <bool Clip>
inline uint32_t AddColourOf(uint32_t p, int32_t dr, int32_t dg, int32_t db)
{
    return (p & 0xFF000000u) | (Limited<Clip>(Chan(p, 16) + dr) << 16) | (Limited<Clip>(Chan(p, 8) + dg) << 8) |
           Limited<Clip>(Chan(p, 0) + db);
}

// The four colour loops, with and without clipping and a mask; vg and vb may be vr (linked).
template <bool Clip, bool Masked>
void ColourRow(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
               const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, const uint8_t* mask)
{
    for (int32_t i = 0; i < width; ++i) {
        const uint32_t p = src[i];
        const uint32_t noisy = AddColourOf<Clip>(p, (ar * vr[i]) >> 14, (ag * vg[i]) >> 14, (ab * vb[i]) >> 14);
        dst[i] = Masked ? Pick(mask[i], noisy, p) : noisy;
    }
}

template <bool Masked>
void ColourRowBy(bool clip, const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
                 const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, const uint8_t* mask)
{
    if (clip)
        ColourRow<true, Masked>(src, dst, width, vr, vg, vb, ar, ag, ab, mask);
    else
        ColourRow<false, Masked>(src, dst, width, vr, vg, vb, ar, ag, ab, mask);
}

} // namespace

void AddColorNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
                   const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, bool clip)
{
    ColourRowBy<false>(clip, src, dst, width, vr, vg, vb, ar, ag, ab, nullptr);
}

void AddColorNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
                         const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, bool clip, const uint8_t* mask)
{
    ColourRowBy<true>(clip, src, dst, width, vr, vg, vb, ar, ag, ab, mask);
}

void AddLinkedNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t ar, int32_t ag,
                    int32_t ab, bool clip)
{
    ColourRowBy<false>(clip, src, dst, width, v, v, v, ar, ag, ab, nullptr);
}

void AddLinkedNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t ar,
                          int32_t ag, int32_t ab, bool clip, const uint8_t* mask)
{
    ColourRowBy<true>(clip, src, dst, width, v, v, v, ar, ag, ab, mask);
}

void AddAlphaNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t amount,
                   int32_t offset, uint8_t action)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = AddAlpha(src[i], v[i], amount, offset, action);
}

void AddAlphaNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t amount,
                         int32_t offset, uint8_t action, const uint8_t* mask)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = Pick(mask[i], AddAlpha(src[i], v[i], amount, offset, action), src[i]);
}

void FillInkRow(const uint32_t* src, uint32_t* dst, int32_t width, uint32_t ink)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = Ink(src[i], ink);
}

void FillInkRowMasked(const uint32_t* src, uint32_t* dst, int32_t width, uint32_t ink, const uint8_t* mask)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = Pick(mask[i], Ink(src[i], ink), src[i]);
}
