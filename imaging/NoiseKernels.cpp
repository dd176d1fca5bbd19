#include "imaging/NoiseKernels.h"

namespace {

inline int32_t Chan(uint32_t p, int shift) { return int32_t((p >> shift) & 255u); }

inline uint32_t Limit(int32_t v, bool clip)
{
    if (!clip)
        return uint32_t(v) & 255u;
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline uint32_t AddColour(uint32_t p, int32_t dr, int32_t dg, int32_t db, bool clip)
{
    return (p & 0xFF000000u) | (Limit(Chan(p, 16) + dr, clip) << 16) | (Limit(Chan(p, 8) + dg, clip) << 8) |
           Limit(Chan(p, 0) + db, clip);
}

inline uint32_t AddAlpha(uint32_t p, int32_t v, int32_t amount, int32_t offset, uint8_t action)
{
    const int32_t n = action == 0 ? -v : v;
    return (p & 0x00FFFFFFu) | (Limit(Chan(p, 24) + ((n * amount) >> 14) + offset, true) << 24);
}

inline uint32_t Ink(uint32_t p, uint32_t ink) { return (p & 0xFF000000u) | (ink & 0x00FFFFFFu); }

} // namespace

void AddColorNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
                   const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, bool clip)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = AddColour(src[i], (ar * vr[i]) >> 14, (ag * vg[i]) >> 14, (ab * vb[i]) >> 14, clip);
}

void AddColorNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* vr, const int32_t* vg,
                         const int32_t* vb, int32_t ar, int32_t ag, int32_t ab, bool clip, const uint8_t* mask)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = mask[i] ? AddColour(src[i], (ar * vr[i]) >> 14, (ag * vg[i]) >> 14, (ab * vb[i]) >> 14, clip)
                         : src[i];
}

void AddLinkedNoise(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t ar, int32_t ag,
                    int32_t ab, bool clip)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = AddColour(src[i], (ar * v[i]) >> 14, (ag * v[i]) >> 14, (ab * v[i]) >> 14, clip);
}

void AddLinkedNoiseMasked(const uint32_t* src, uint32_t* dst, int32_t width, const int32_t* v, int32_t ar,
                          int32_t ag, int32_t ab, bool clip, const uint8_t* mask)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = mask[i] ? AddColour(src[i], (ar * v[i]) >> 14, (ag * v[i]) >> 14, (ab * v[i]) >> 14, clip) : src[i];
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
        dst[i] = mask[i] ? AddAlpha(src[i], v[i], amount, offset, action) : src[i];
}

void FillInkRow(const uint32_t* src, uint32_t* dst, int32_t width, uint32_t ink)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = Ink(src[i], ink);
}

void FillInkRowMasked(const uint32_t* src, uint32_t* dst, int32_t width, uint32_t ink, const uint8_t* mask)
{
    for (int32_t i = 0; i < width; ++i)
        dst[i] = mask[i] ? Ink(src[i], ink) : src[i];
}
