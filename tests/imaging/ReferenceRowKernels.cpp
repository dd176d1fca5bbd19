// Copied unchanged from the first kernels, only moved into namespace reference.
#include "tests/imaging/ReferenceRowKernels.h"

#include <algorithm>
#include <cstring>

namespace reference {

namespace {

// For R, G, B: d = s + (((d - s) * w) >> 8); nothing when w >= 256. Alpha untouched.
inline void FadePixel(uint32_t* dst, const uint32_t* src, int32_t w)
{
    // Returning here equals the formula at 256, and larger weights can't overshoot past d.
    if (w >= 256)
        return;
    const uint32_t d = *dst, s = *src;
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t sc = int32_t((s >> shift) & 255);
        const int32_t dc = int32_t((d >> shift) & 255);
        out |= uint32_t((sc + (((dc - sc) * w) >> 8)) & 255) << shift;
    }
    *dst = out;
}

}  // namespace

namespace {

// The channels with their largest and smallest value, which the hue, saturation and lightness
// formulas share.
struct RGBParts {
    int32_t r, g, b, max, min;
};

inline RGBParts Split(uint32_t p)
{
    RGBParts x;
    x.r = int32_t((p >> 16) & 255);
    x.g = int32_t((p >> 8) & 255);
    x.b = int32_t(p & 255);
    x.max = x.r > x.g ? x.r : x.g;
    if (x.b > x.max)
        x.max = x.b;
    x.min = x.r < x.g ? x.r : x.g;
    if (x.b < x.min)
        x.min = x.b;
    return x;
}

// The caller must rule out max == min, or d is 0. With red largest the result runs from -60 to 60
// and may be negative: (255, 0, 128) gives about -30.1. On a tie red is tested first, then green.
inline float Hue(const RGBParts& x)
{
    const float d = float(x.max - x.min);
    if (x.r == x.max)
        return 60.0f * (float(x.g - x.b) / d);
    if (x.g == x.max)
        return 60.0f * (float(x.b - x.r) / d + 2.0f);
    return 60.0f * (float(x.r - x.g) / d + 4.0f);
}

// Gives 0..1 from a lightness of 0..255. Neither divisor can be 0 once max differs from min. For
// (200, 100, 50) the lightness is 125 and the result 150 / 250 = 0.6.
inline float Saturation(const RGBParts& x, float lightness)
{
    const float d = float(x.max - x.min);
    if (lightness <= 127.5f)
        return d / float(x.max + x.min);
    return d / float(510 - x.max - x.min);
}

// One channel of the hue circle: it climbs from m1 to m2 over 0..60, stays at m2 to 180, falls
// back until 240 and rests at m1. The caller shifts h by 120 degrees for red and blue.
inline uint32_t Channel(float h, float m1, float m2)
{
    // Needed because hues arrive negative from Hue, and because the shift by 120 leaves 0..360 at
    // either end.
    while (h < 0.0f)
        h += 360.0f;
    while (h >= 360.0f)
        h -= 360.0f;
    const float kSixtieth = 1.0f / 60.0f;
    float v;
    if (h < 60.0f)
        v = m1 + (m2 - m1) * h * kSixtieth;
    else if (h < 180.0f)
        v = m2;
    else if (h < 240.0f)
        v = m1 + (m2 - m1) * (240.0f - h) * kSixtieth;
    else
        v = m1;
    // Truncates instead of rounding, so a channel can come back one lower after a round trip
    // through HSL.
    return uint32_t(int32_t(v)) & 255;
}

}  // namespace

void RGBToHSL(uint32_t pixel, HSLColor* out)
{
    const RGBParts x = Split(pixel);
    out->alpha = int32_t(pixel >> 24);
    out->lightness = float(x.max + x.min) * 0.5f;
    // Grey has no hue and would divide by zero below, so both values are set to 0.
    if (x.max == x.min) {
        out->hue = 0.0f;
        out->saturation = 0.0f;
        return;
    }
    out->saturation = Saturation(x, out->lightness);
    // Left unwrapped, so it can be negative; PixelHue is the variant that wraps.
    out->hue = Hue(x);
}

void HSLToRGB(const HSLColor* c, uint32_t* pixel)
{
    const uint32_t alpha = uint32_t(c->alpha) & 255;
    // The hue is ignored for grey, and half a step of lightness is dropped: 127.5 becomes 127.
    if (c->saturation == 0.0f) {
        const uint32_t l = uint32_t(int32_t(c->lightness)) & 255;
        *pixel = (alpha << 24) | (l << 16) | (l << 8) | l;
        return;
    }
    const float l = c->lightness, s = c->saturation;
    // m2 is the largest channel and m1 the smallest: l = 125 and s = 0.6 give 200 and 50. Both
    // branches agree at 127.5, so the side that value falls on makes no difference to the formula.
    const float m2 = (l < 127.5f) ? l * (1.0f + s) : l + 255.0f * s - l * s;
    const float m1 = 2.0f * l - m2;
    const uint32_t r = Channel(c->hue + 120.0f, m1, m2);
    const uint32_t g = Channel(c->hue, m1, m2);
    const uint32_t b = Channel(c->hue - 120.0f, m1, m2);
    *pixel = (alpha << 24) | (r << 16) | (g << 8) | b;
}

int32_t PixelHue(uint32_t pixel)
{
    const RGBParts x = Split(pixel);
    if (x.max == x.min)
        return 0;
    // Truncated towards zero before wrapping: -30.1 becomes -30 and then 330, not 329. The result
    // lies in 0..359.
    int32_t h = int32_t(Hue(x));
    if (h < 0)
        h += 360;
    return h;
}

float PixelSaturation(uint32_t pixel)
{
    const RGBParts x = Split(pixel);
    if (x.max == x.min)
        return 0.0f;
    return Saturation(x, float(x.max + x.min) * 0.5f);
}


namespace {

// ---- Pixel helpers --------------------------------------------------------------------------

inline int32_t Chan(uint32_t p, int shift) { return int32_t((p >> shift) & 255); }

// Channels are masked, not clamped, so 256 would turn into 0. An op that can leave 0..255 has to
// clamp first unless wrapping is wanted.
inline uint32_t Pack(uint32_t alphaFrom, int32_t r, int32_t g, int32_t b)
{
    return (alphaFrom & 0xFF000000u) | (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}

// For R, G, B: s + (((d - s) * w) >> 8) (arithmetic shift), alpha of d.
inline uint32_t FadeRGB(uint32_t d, uint32_t s, int32_t w)
{
    // The shift rounds down for negative differences too: s = 110, d = 10, w = 127 gives 110 +
    // (-12700 >> 8) = 60. At w = 256 the result is exactly d.
    const int32_t r = Chan(s, 16) + (((Chan(d, 16) - Chan(s, 16)) * w) >> 8);
    const int32_t g = Chan(s, 8) + (((Chan(d, 8) - Chan(s, 8)) * w) >> 8);
    const int32_t b = Chan(s, 0) + (((Chan(d, 0) - Chan(s, 0)) * w) >> 8);
    return Pack(d, r, g, b);
}

// FadePixel on values: the mode's result m faded towards s; a full weight keeps m.
inline uint32_t FadeResult(uint32_t m, uint32_t s, int32_t w) { return w >= 256 ? m : FadeRGB(m, s, w); }

inline uint32_t ScaleRGB(uint32_t p, int32_t factor)
{
    return Pack(p, (Chan(p, 16) * factor) >> 8, (Chan(p, 8) * factor) >> 8, (Chan(p, 0) * factor) >> 8);
}

// The factors add up to 256, so the result is 256 times a 0..255 brightness. The comparing ops use
// it unshifted and so tell apart pixels that would round to the same brightness.
inline int32_t Luma(uint32_t p) { return 77 * Chan(p, 16) + 150 * Chan(p, 8) + 29 * Chan(p, 0); }
// Distance of the brightness from 128, in 0..128.
inline int32_t GreyDistance(uint32_t p)
{
    const int32_t y = (Luma(p) >> 8) - 128;
    return y < 0 ? -y : y;
}
inline int32_t Abs(int32_t v) { return v < 0 ? -v : v; }
inline int32_t Min255(int32_t v) { return v > 255 ? 255 : v; }

inline int32_t ScreenChan(int32_t s, int32_t d)
{
    // Multiplying by 32897 and shifting by 23 divides by 255, rounding down, over the whole range
    // of the product. For s = d = 128: 127 * 127 = 16129, / 255 = 63, result 192.
    return 255 - int32_t((uint32_t((255 - d) * (255 - s)) * 32897u) >> 23);
}

// ---- The modes ------------------------------------------------------------------------------
// Each has Blend(s, d) giving the new destination pixel. Channel modes work on R, G, B and keep
// the destination's alpha.

template <class Op>
struct ChannelMode {
    // The derived struct passes itself as Op, so Ch is bound at compile time and can be inlined
    // into the row loop.
    static inline uint32_t Blend(uint32_t s, uint32_t d)
    {
        return Pack(d, Op::Ch(Chan(s, 16), Chan(d, 16)), Op::Ch(Chan(s, 8), Chan(d, 8)), Op::Ch(Chan(s, 0), Chan(d, 0)));
    }
};

struct KeepDest {   // "Normal" where the colour kernels treat it as a mode
    static inline uint32_t Blend(uint32_t, uint32_t d) { return d; }
};
struct LightenOp : ChannelMode<LightenOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return s > d ? s : d; }
};
struct DarkenOp : ChannelMode<DarkenOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return s < d ? s : d; }
};
struct MultiplyOp : ChannelMode<MultiplyOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return (s * d) >> 8; }
};
struct ScreenOp : ChannelMode<ScreenOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return ScreenChan(s, d); }
};
struct DifferenceOp : ChannelMode<DifferenceOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return Abs(s - d); }
};
// Picks a whole pixel, so the source's alpha comes along when it wins; a tie keeps the
// destination.
struct LighterOp {
    static inline uint32_t Blend(uint32_t s, uint32_t d) { return Luma(s) > Luma(d) ? s : d; }
};
struct DarkerOp {
    static inline uint32_t Blend(uint32_t s, uint32_t d) { return Luma(s) < Luma(d) ? s : d; }
};
// Shifting by 6 instead of 8 makes this four times the multiply result, hence the clamp: 128 * 128
// >> 6 is 256, stored as 255.
struct ScaleMultOp : ChannelMode<ScaleMultOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return Min255((s * d) >> 6); }
};
struct SclScreenOp : ChannelMode<SclScreenOp> {
    static inline int32_t Ch(int32_t s, int32_t d)
    {
        // Shifting by 22 doubles the quotient of ScreenChan, which can reach 510. For s = d = 128
        // it is 126, giving 129; for s = d = 0 it is clamped to 255, giving 0.
        return 255 - Min255(int32_t((uint32_t((255 - d) * (255 - s)) * 32897u) >> 22));
    }
};
struct DifferenceX2Op : ChannelMode<DifferenceX2Op> {
    static inline int32_t Ch(int32_t s, int32_t d) { return Min255(2 * Abs(s - d)); }
};
struct DifferenceX4Op : ChannelMode<DifferenceX4Op> {
    static inline int32_t Ch(int32_t s, int32_t d) { return Min255(4 * Abs(s - d)); }
};
struct AddOp : ChannelMode<AddOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return Min255(s + d); }
};
struct SubtractOp : ChannelMode<SubtractOp> {   // wraps, not clamped
    // For d = 10 and s = 20 the result is 246.
    static inline int32_t Ch(int32_t s, int32_t d) { return (d - s) & 255; }
};
struct HardLightOp : ChannelMode<HardLightOp> {
    static inline int32_t Ch(int32_t s, int32_t d)
    {
        // The source picks the branch: s = 64, d = 100 multiplies to 50, while s = 192, d = 100
        // screens to 255 - ((63 * 155) >> 7) = 179.
        return s < 128 ? (d * s) >> 7 : 255 - (((255 - s) * (255 - d)) >> 7);
    }
};
struct SoftLightOp : ChannelMode<SoftLightOp> {
    // d = 128 leaves s as it is. With s = 100, d = 255 adds 60 and gives 160; d = 0 takes away 61,
    // the shift rounding down, and gives 39.
    static inline int32_t Ch(int32_t s, int32_t d) { return s + (((255 - s) * (d - 128) * s) >> 15); }
};
struct MultiplyScreenBlendOp : ChannelMode<MultiplyScreenBlendOp> {
    static inline int32_t Ch(int32_t s, int32_t d)
    {
        // The further d is from 128, the more of the screen or multiply result is taken; d = 128
        // gives s. For s = 100, d = 192 the screen is 217, so 100 + (117 * 64) / 127 = 158.
        if (d > 128)
            return s + ((ScreenChan(s, d) - s) * (d - 128)) / 127;
        return s + ((((s * d) >> 8) - s) * (128 - d)) / 128;
    }
};
// Saturation, lightness and also alpha are the source's, unlike the channel modes. A grey source
// stays grey, since HSLToRGB ignores the hue at saturation 0.
struct DestinationHueOp {
    static inline uint32_t Blend(uint32_t s, uint32_t d)
    {
        HSLColor c;
        RGBToHSL(s, &c);
        c.hue = float(PixelHue(d));
        uint32_t out;
        HSLToRGB(&c, &out);
        return out;
    }
};
// A grey source has hue 0, so a coloured destination turns it reddish instead of leaving it grey.
struct DestinationSaturationOp {
    static inline uint32_t Blend(uint32_t s, uint32_t d)
    {
        HSLColor c;
        RGBToHSL(s, &c);
        c.saturation = PixelSaturation(d);
        uint32_t out;
        HSLToRGB(&c, &out);
        return out;
    }
};
// Integer halving drops the .5 that RGBToHSL keeps: 200 and 51 give 125 here and 125.5 there.
inline float MidLightness(uint32_t p)
{
    int32_t r = Chan(p, 16), g = Chan(p, 8), b = Chan(p, 0);
    int32_t mx = r > g ? r : g, mn = r < g ? r : g;
    if (b > mx)
        mx = b;
    if (b < mn)
        mn = b;
    return float((mx + mn) / 2);
}
// The conversion starts from d, so hue, saturation and alpha are the destination's.
struct SourceLightnessOp {
    static inline uint32_t Blend(uint32_t s, uint32_t d)
    {
        HSLColor c;
        RGBToHSL(d, &c);
        c.lightness = MidLightness(s);
        uint32_t out;
        HSLToRGB(&c, &out);
        return out;
    }
};
struct DestinationLightnessOp {
    static inline uint32_t Blend(uint32_t s, uint32_t d)
    {
        HSLColor c;
        RGBToHSL(s, &c);
        c.lightness = MidLightness(d);
        uint32_t out;
        HSLToRGB(&c, &out);
        return out;
    }
};
// Decides channel by channel, so the result can mix both pixels; equal distances keep d.
struct ChannelNearerGreyOp : ChannelMode<ChannelNearerGreyOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return Abs(s - 128) < Abs(d - 128) ? s : d; }
};
// Compares brightness and takes a pixel whole, alpha included.
struct PixelFartherGreyOp {
    static inline uint32_t Blend(uint32_t s, uint32_t d) { return GreyDistance(s) > GreyDistance(d) ? s : d; }
};
struct ReverseSubtractOp : ChannelMode<ReverseSubtractOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return s > d ? s - d : 0; }
};
struct ClampedSubtractOp : ChannelMode<ClampedSubtractOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return d > s ? d - s : 0; }
};
struct ChannelFartherGreyOp : ChannelMode<ChannelFartherGreyOp> {
    static inline int32_t Ch(int32_t s, int32_t d) { return Abs(s - 128) > Abs(d - 128) ? s : d; }
};
struct PixelNearerGreyOp {
    static inline uint32_t Blend(uint32_t s, uint32_t d) { return GreyDistance(s) < GreyDistance(d) ? s : d; }
};

// Calls f with the op of the mode, once per row, so each mode gets its own loop. Modes 1..20
// always; 23, 24, 27, 28 when kGreys; 25, 26 when kSubtracts. False for any other mode.
template <bool kGreys, bool kSubtracts, class F>
inline bool Dispatch(uint8_t mode, F&& f)
{
    switch (mode) {
    case 1: f(LightenOp()); return true;
    case 2: f(DarkenOp()); return true;
    case 3: f(MultiplyOp()); return true;
    case 4: f(ScreenOp()); return true;
    case 5: f(DifferenceOp()); return true;
    case 6: f(LighterOp()); return true;
    case 7: f(DarkerOp()); return true;
    case 8: f(ScaleMultOp()); return true;
    case 9: f(SclScreenOp()); return true;
    case 10: f(DifferenceX2Op()); return true;
    case 11: f(DifferenceX4Op()); return true;
    case 12: f(AddOp()); return true;
    case 13: f(SubtractOp()); return true;
    case 14: f(HardLightOp()); return true;
    case 15: f(SoftLightOp()); return true;
    case 16: f(MultiplyScreenBlendOp()); return true;
    case 17: f(DestinationHueOp()); return true;
    case 18: f(DestinationSaturationOp()); return true;
    case 19: f(SourceLightnessOp()); return true;
    case 20: f(DestinationLightnessOp()); return true;
    default: break;
    }
    // A mode that is switched off here falls through to the final false, just like an unknown
    // number.
    if (kGreys) {
        switch (mode) {
        case 23: f(ChannelNearerGreyOp()); return true;
        case 24: f(PixelFartherGreyOp()); return true;
        case 27: f(ChannelFartherGreyOp()); return true;
        case 28: f(PixelNearerGreyOp()); return true;
        default: break;
        }
    }
    if (kSubtracts) {
        switch (mode) {
        case 25: f(ReverseSubtractOp()); return true;
        case 26: f(ClampedSubtractOp()); return true;
        default: break;
        }
    }
    // Also reached by modes 0, 21 and 22. f has not been called then, so the caller decides what
    // such a mode does.
    return false;
}

// The unsharp step: each channel, alpha included, pushed away from d by 3 * opacity / 256.
inline uint32_t Sharpen(uint32_t s, uint32_t d, int32_t k)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // With k = 768, s = 100 and d = 90 this is 102400 - 69120 = 33280, which shifts to 130: s
        // plus three times the difference.
        const int32_t v = (256 + k) * Chan(s, shift) - k * Chan(d, shift);
        // 65280 is 255 * 256. Clamping comes before the shift, because v can be negative or far
        // above one byte.
        const int32_t c = v >= 65280 ? 255 : (v <= 0 ? 0 : v >> 8);
        out |= uint32_t(c) << shift;
    }
    return out;
}

// Alpha-only modes of the colour kernels; the weight is used unclamped and not written back.
void ChangeAlphaRow(uint32_t* row, int32_t count, const int32_t* w, bool raise)
{
    for (int32_t i = 0; i < count; ++i) {
        if (w[i] == 0)
            continue;
        int32_t a = int32_t(row[i] >> 24);
        a = raise ? a + w[i] : a - w[i];
        // A weight of 256 alone already passes either end of the alpha range, and without the
        // clamp the shift below would wrap it.
        if (a < 0)
            a = 0;
        if (a > 255)
            a = 255;
        row[i] = (row[i] & 0x00FFFFFFu) | (uint32_t(a) << 24);
    }
}

// Stores the clamped value in the caller's array, so the weights of a painted row may be smaller
// afterwards. Negative weights pass unchanged.
inline int32_t ClampWeight(int32_t* w)
{
    if (*w > 256)
        *w = 256;
    return *w;
}

}  // namespace

void BlendRows(const uint32_t* src, uint32_t* dst, int32_t count, int32_t mode)
{
    if (count <= 0)
        return;
    // A mode that Dispatch doesn't know leaves dst as it was. Just the low byte of mode counts, so
    // 257 acts as 1.
    Dispatch<true, true>(uint8_t(mode), [&](auto op) {
        using Op = decltype(op);
        for (int32_t i = 0; i < count; ++i)
            dst[i] = Op::Blend(src[i], dst[i]);
    });
}

void BlendRowsMasked(const uint32_t* src, uint32_t* dst, int32_t count, int32_t mode, const uint8_t* mask)
{
    if (count <= 0)
        return;
    // The subtract modes 25 and 26 are switched off here, so they leave dst unchanged, unlike in
    // BlendRows.
    Dispatch<true, false>(uint8_t(mode), [&](auto op) {
        using Op = decltype(op);
        for (int32_t i = 0; i < count; ++i)
            if (mask[i])
                dst[i] = Op::Blend(src[i], dst[i]);
    });
}

void BlendRowsWeighted(const uint32_t* src, uint32_t* dst, int32_t count, const int32_t* w, int32_t mode)
{
    if (count <= 0)
        return;
    // Weight 256 gives the mode's full result and 0 gives the colours of src. The alpha is that of
    // the mode's result at any weight.
    const bool known = Dispatch<true, false>(uint8_t(mode), [&](auto op) {
        using Op = decltype(op);
        for (int32_t i = 0; i < count; ++i)
            dst[i] = FadeResult(Op::Blend(src[i], dst[i]), src[i], w[i]);
    });
    // Without a mode the old dst pixel takes the place of the result and is faded towards src,
    // keeping its own alpha.
    if (!known)
        for (int32_t i = 0; i < count; ++i)
            dst[i] = FadeRGB(dst[i], src[i], w[i]);
}

void BlendRowsWeightedMasked(const uint32_t* src, uint32_t* dst, int32_t count, const int32_t* w, int32_t mode,
                             const uint8_t* mask)
{
    if (count <= 0)
        return;
    // A zero mask entry leaves dst alone, whereas a zero weight replaces its colours with those of
    // src.
    const bool known = Dispatch<true, false>(uint8_t(mode), [&](auto op) {
        using Op = decltype(op);
        for (int32_t i = 0; i < count; ++i)
            if (mask[i])
                dst[i] = FadeResult(Op::Blend(src[i], dst[i]), src[i], w[i]);
    });
    if (!known)
        for (int32_t i = 0; i < count; ++i)
            if (mask[i])
                dst[i] = FadeRGB(dst[i], src[i], w[i]);
}

void BlendRowsOpacity(const uint32_t* src, uint32_t* dst, int32_t count, int32_t opacity, int32_t mode)
{
    if (count <= 0)
        return;
    const uint8_t m = uint8_t(mode);
    // Mode 25 sharpens here instead of doing the reverse subtract that BlendRows gives it. The
    // check has to precede the shortcut for opacity 256, which would otherwise send it there.
    if (m == 25) {
        const int32_t k = 3 * opacity;
        for (int32_t i = 0; i < count; ++i)
            dst[i] = Sharpen(src[i], dst[i], k);
        return;
    }
    // At 256 the fade keeps the mode's result whole, so the plain loop gives the same pixels. Mode
    // 26 takes the longer way to the same values.
    if (opacity == 256 && m != 26) {
        BlendRows(src, dst, count, m);
        return;
    }
    const bool known = Dispatch<true, true>(m, [&](auto op) {
        using Op = decltype(op);
        for (int32_t i = 0; i < count; ++i)
            dst[i] = FadeResult(Op::Blend(src[i], dst[i]), src[i], opacity);
    });
    if (!known)
        for (int32_t i = 0; i < count; ++i)
            dst[i] = FadeRGB(dst[i], src[i], opacity);
}

void BlendRowsOpacityMasked(const uint32_t* src, uint32_t* dst, int32_t count, int32_t opacity, int32_t mode,
                            const uint8_t* mask)
{
    if (count <= 0)
        return;
    // The shortcut also suits a mode without an op: its fade at 256 would give dst back, and
    // BlendRowsMasked leaves dst alone.
    if (opacity == 256) {
        BlendRowsMasked(src, dst, count, mode, mask);
        return;
    }
    const bool known = Dispatch<true, false>(uint8_t(mode), [&](auto op) {
        using Op = decltype(op);
        for (int32_t i = 0; i < count; ++i)
            if (mask[i])
                dst[i] = FadeResult(Op::Blend(src[i], dst[i]), src[i], opacity);
    });
    if (!known)
        for (int32_t i = 0; i < count; ++i)
            if (mask[i])
                dst[i] = FadeRGB(dst[i], src[i], opacity);
}

void BlendColorRow(uint32_t* row, uint32_t colour, int32_t count, int32_t* w, int32_t mode)
{
    if (count <= 0)
        return;
    const uint8_t m = uint8_t(mode);
    // 21 lowers and 22 raises the alpha by the weight; the colour isn't used.
    if (m == 21 || m == 22) {
        ChangeAlphaRow(row, count, w, m == 22);
        return;
    }
    // The colour plays dst with the row pixel's alpha; "Normal" keeps it whole before the fade.
    auto paint = [&](auto op) {
        using Op = decltype(op);
        for (int32_t i = 0; i < count; ++i) {
            if (w[i] == 0)
                continue;
            const int32_t wi = ClampWeight(&w[i]);
            const uint32_t old = row[i];
            // The row pixel is the op's source and the colour its destination. Lending the colour
            // the old alpha keeps the row's alpha whichever of the two an op returns.
            const uint32_t d = (colour & 0x00FFFFFFu) | (old & 0xFF000000u);
            row[i] = FadeResult(Op::Blend(old, d), old, wi);
        }
    };
    // Only modes 1 to 20 have an op here; the others, 0 included, paint the plain colour.
    if (!Dispatch<false, false>(m, paint))
        paint(KeepDest());
}

void BlendColorRowWeighted(uint32_t* row, uint32_t colour, int32_t count, int32_t* w, int32_t mode, int32_t opacity)
{
    // At 256 the scaling would change nothing, and BlendColorRow skips pixels of weight 0
    // altogether.
    if (opacity == 256) {
        BlendColorRow(row, colour, count, w, mode);
        return;
    }
    if (count <= 0)
        return;
    const uint8_t m = uint8_t(mode);
    if (m == 21 || m == 22) {
        ChangeAlphaRow(row, count, w, m == 22);
        return;
    }
    auto paint = [&](auto op) {
        using Op = decltype(op);
        for (int32_t i = 0; i < count; ++i) {
            const uint32_t old = row[i];
            // The blend sees the unscaled pixel, but its result is faded towards the scaled one.
            // Old red 200 at opacity 128 fades towards 100.
            const uint32_t o = ScaleRGB(old, opacity);
            // Unlike in BlendColorRow, a pixel of weight 0 is still written, because opacity
            // darkens the whole row.
            if (w[i] == 0) {
                row[i] = o;
                continue;
            }
            const int32_t wi = ClampWeight(&w[i]);
            const uint32_t d = (colour & 0x00FFFFFFu) | (old & 0xFF000000u);
            const uint32_t result = FadeRGB(Op::Blend(old, d), o, wi);
            row[i] = (result & 0x00FFFFFFu) | (old & 0xFF000000u);
        }
    };
    if (!Dispatch<false, false>(m, paint))
        paint(KeepDest());
}

void ScaleRowRGB(uint32_t* row, int32_t count, int32_t factor)
{
    if (count <= 0 || factor == 256)
        return;
    // Same result as scaling by 0: colours cleared, alpha kept.
    if (factor == 0) {
        for (int32_t i = 0; i < count; ++i)
            row[i] &= 0xFF000000u;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
        row[i] = ScaleRGB(row[i], factor);
}

namespace {

// Moves a towards b by at most c without passing it: from 100 towards 50 with c = 20 gives 80, and
// from 60 it lands on 50.
inline int StepToward(int a, int b, int c)
{
    if (a > b + c)
        return a - c;
    if (a < b - c)
        return a + c;
    return b;
}

bool SameSize(const PixWorld& a, const PixWorld& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height();
}

}  // namespace

void BlendRowsMix(const uint32_t* src, uint32_t* dst, uint32_t* temp, int32_t count, int32_t mode, int32_t mix)
{
    // temp must already hold a copy of dst, since BlendRows reads its destination pixels there;
    // dst keeps the unblended ones for the fade.
    BlendRows(src, temp, count, mode);
    // The fade starts from the blended temp, so mix 256 gives it whole and mix 0 leaves dst as it
    // was. The alpha stays that of dst.
    for (int32_t i = 0; i < count; ++i)
        FadePixel(dst + i, temp + i, 256 - mix);
}

// Pulls b back towards a, alpha included, and leaves a unchanged.
void StepRowToward(const uint32_t* a, uint32_t* b, int32_t count, int32_t c)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t ap = a[i], bp = b[i];
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int ac = int((ap >> shift) & 255);
            const int bc = int((bp >> shift) & 255);
            out |= uint32_t(StepToward(bc, ac, c) & 255) << shift;
        }
        b[i] = out;
    }
}

bool CompositePixWorld(CompositeParams* p)
{
    PixWorld* source = p->source;
    PixWorld* destination = p->destination;
    if (source == nullptr || destination == nullptr)
        return false;

    // Handled before the size checks and before mode is touched: at opacity 0 the result is the
    // source alone.
    if (p->opacity == 0) {
        source->CopyInto(*destination);
        return true;
    }
    // A mix of 0 means no mode at all. The change is written into the caller's params and stays
    // there after the return.
    if (p->mix == 0)
        p->mode = 0;
    const int32_t mode = p->mode;
    if (mode == 0 && p->opacity == 256)
        return true;

    // Rows are walked over the source's size in every world: any world of another size would be
    // read or written past its pixels.
    const bool fromBackground = p->useDestination == 0;
    if (!source->HasPixels() || !destination->HasPixels() || !SameSize(*source, *destination))
        return false;
    if (fromBackground && (!p->background.HasPixels() || !SameSize(*source, p->background)))
        return false;

    const int height = source->Height();
    const int width = source->Width();
    const size_t rowBytes = size_t(width) * 4;

    // A partial mix needs the blended and the unblended row side by side, hence the extra world.
    // Mode 25 is left out because it uses mix as a step limit below.
    if (mode != 0 && p->mix < 256 && mode != 25) {
        PixWorld temp(&source->bounds);
        if (!temp.HasPixels())
            return false;
        for (int i = 0; i < height; ++i) {
            const uint32_t* s = source->PixelRow(i);
            uint32_t* d = destination->PixelRow(i);
            uint32_t* t = temp.PixelRow(i);
            if (fromBackground) {
                const uint32_t* b = p->background.PixelRow(i);
                // Both rows start from the background: t gets blended, d stays plain for the mix.
                std::memmove(t, b, rowBytes);
                std::memmove(d, b, rowBytes);
            } else {
                std::memmove(t, d, rowBytes);
            }
            BlendRowsMix(s, d, t, width, mode, p->mix);
            // Opacity comes after the mix and fades its result towards the source, so 128 lands
            // about halfway between them.
            if (p->opacity < 256)
                for (int x = 0; x < width; ++x)
                    FadePixel(d + x, s + x, p->opacity);
        }
        return true;
    }

    for (int i = 0; i < height; ++i) {
        const uint32_t* s = source->PixelRow(i);
        uint32_t* d = destination->PixelRow(i);
        // Has to come before the blend, which reads d as its second input.
        if (fromBackground)
            std::memmove(d, p->background.PixelRow(i), rowBytes);
        BlendRowsOpacity(s, d, width, p->opacity, mode);
        // Steps the sharpened row back towards the source by at most 256 - mix per channel: mix
        // 256 changes nothing, mix 200 allows 56.
        if (mode == 25)
            StepRowToward(s, d, width, 256 - p->mix);
    }
    return true;
}

}  // namespace reference
