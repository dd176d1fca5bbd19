// The apply modes as operations on four pixels at once, shared by the row kernels and the
// compositor. Each mode's Blend(s, d) gives the new destination pixels, byte for byte what the
// mode's formula gives one pixel at a time; the kernels pick the mode once per row.
#pragma once
#include "imaging/HslModeRows.h"
#include "imaging/HslVectors.h"
#include "imaging/PixelVectors.h"

#include <cstdint>
#include <type_traits>

namespace blend_ops {

using pixel_vectors::Pixels4;

// ---- Integer helpers ------------------------------------------------------------------------

PIXELS_INLINE __m128i Words(int16_t v) { return _mm_set1_epi16(v); }

// The channel pair as 16-bit halves, one formula (Ch, giving 0..255 in every lane) applied to
// both, and the bytes packed back with the destination's alpha.
template <class Op>
struct ChannelWords {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        using namespace pixel_vectors;
        const Pixels4 out = Narrow(Op::Ch(Low(s), Low(d)), Op::Ch(High(s), High(d)));
        return WithAlphaOf(out, d);
    }
};

// 255 - ((255 - d) * (255 - s) * 32897) >> 23, the Screen channel. The product fits 16 bits,
// so the high half of its product with 32897, shifted by 7 more, is the 23-bit shift.
PIXELS_INLINE __m128i ScreenProductHigh(__m128i s, __m128i d)
{
    const __m128i full = Words(255);
    const __m128i p = _mm_mullo_epi16(_mm_sub_epi16(full, d), _mm_sub_epi16(full, s));
    return _mm_mulhi_epu16(p, Words(int16_t(32897)));
}

// |x - 128| of every byte, 0..128.
PIXELS_INLINE __m128i GreyDistanceBytes(__m128i x)
{
    const __m128i mid = _mm_set1_epi8(int8_t(-128));
    return _mm_or_si128(_mm_subs_epu8(x, mid), _mm_subs_epu8(mid, x));
}

// a > b for unsigned bytes.
PIXELS_INLINE __m128i GreaterBytes(__m128i a, __m128i b)
{
    const __m128i flip = _mm_set1_epi8(int8_t(-128));
    return _mm_cmpgt_epi8(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip));
}

// |(L >> 8) - 128| of every pixel.
PIXELS_INLINE __m128i PixelGreyDistance(Pixels4 p)
{
    const __m128i y = _mm_sub_epi32(_mm_srli_epi32(pixel_vectors::Luma(p), 8), _mm_set1_epi32(128));
    const __m128i sign = _mm_srai_epi32(y, 31);
    return _mm_sub_epi32(_mm_xor_si128(y, sign), sign);
}

// x / 127 for x of 0..32385: the high half of x * 33027, shifted right by 6 more, which is exact
// over that range.
PIXELS_INLINE __m128i DivideBy127(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, Words(int16_t(33027))), 6);
}

// ---- The modes ------------------------------------------------------------------------------

struct KeepDest {   // "Normal" where a kernel treats it as a mode
    static PIXELS_INLINE Pixels4 Blend(Pixels4, Pixels4 d) { return d; }
};
struct LightenOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::WithAlphaOf(_mm_max_epu8(s, d), d);
    }
};
struct DarkenOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::WithAlphaOf(_mm_min_epu8(s, d), d);
    }
};
struct MultiplyOp : ChannelWords<MultiplyOp> {
    static PIXELS_INLINE __m128i Ch(__m128i s, __m128i d) { return _mm_srli_epi16(_mm_mullo_epi16(s, d), 8); }
};
struct ScreenOp : ChannelWords<ScreenOp> {
    static PIXELS_INLINE __m128i Ch(__m128i s, __m128i d)
    {
        return _mm_sub_epi16(Words(255), _mm_srli_epi16(ScreenProductHigh(s, d), 7));
    }
};
PIXELS_INLINE __m128i DifferenceBytes(__m128i s, __m128i d)
{
    return _mm_or_si128(_mm_subs_epu8(s, d), _mm_subs_epu8(d, s));
}
struct DifferenceOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::WithAlphaOf(DifferenceBytes(s, d), d);
    }
};
struct LighterOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::Select(_mm_cmpgt_epi32(pixel_vectors::Luma(s), pixel_vectors::Luma(d)), s, d);
    }
};
struct DarkerOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::Select(_mm_cmplt_epi32(pixel_vectors::Luma(s), pixel_vectors::Luma(d)), s, d);
    }
};
struct ScaleMultOp : ChannelWords<ScaleMultOp> {
    static PIXELS_INLINE __m128i Ch(__m128i s, __m128i d)
    {
        return _mm_min_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, d), 6), Words(255));
    }
};
struct SclScreenOp : ChannelWords<SclScreenOp> {
    static PIXELS_INLINE __m128i Ch(__m128i s, __m128i d)
    {
        const __m128i scaled = _mm_srli_epi16(ScreenProductHigh(s, d), 6);
        return _mm_sub_epi16(Words(255), _mm_min_epi16(scaled, Words(255)));
    }
};
struct DifferenceX2Op {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        const __m128i x = DifferenceBytes(s, d);
        return pixel_vectors::WithAlphaOf(_mm_adds_epu8(x, x), d);
    }
};
struct DifferenceX4Op {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        __m128i x = DifferenceBytes(s, d);
        x = _mm_adds_epu8(x, x);
        return pixel_vectors::WithAlphaOf(_mm_adds_epu8(x, x), d);
    }
};
struct AddOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::WithAlphaOf(_mm_adds_epu8(s, d), d);
    }
};
struct SubtractOp {   // wraps, not clamped
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::WithAlphaOf(_mm_sub_epi8(d, s), d);
    }
};
struct HardLightOp : ChannelWords<HardLightOp> {
    static PIXELS_INLINE __m128i Ch(__m128i s, __m128i d)
    {
        const __m128i full = Words(255);
        const __m128i dark = _mm_srli_epi16(_mm_mullo_epi16(d, s), 7);
        const __m128i light =
            _mm_sub_epi16(full, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(full, s), _mm_sub_epi16(full, d)), 7));
        return pixel_vectors::Select(_mm_cmplt_epi16(s, Words(128)), dark, light);
    }
};
struct SoftLightOp : ChannelWords<SoftLightOp> {
    // (255 - s) s is at most 16256, so twice it fits 16 bits and the high half of its product
    // with d - 128 is the product of all three shifted right by 15, flooring.
    static PIXELS_INLINE __m128i Ch(__m128i s, __m128i d)
    {
        const __m128i q = _mm_mullo_epi16(_mm_sub_epi16(Words(255), s), s);
        return _mm_add_epi16(s, _mm_mulhi_epi16(_mm_add_epi16(q, q), _mm_sub_epi16(d, Words(128))));
    }
};
// Above d = 128 the result climbs from s toward Screen (never below s), below it falls toward
// Multiply (never above s), so both quotients have non-negative dividends and truncate as plain
// shifts. The saturating differences from 128 are 0 on the other side, which zeroes that side's
// term: s + upper - lower.
struct MultiplyScreenBlendOp : ChannelWords<MultiplyScreenBlendOp> {
    static PIXELS_INLINE __m128i Ch(__m128i s, __m128i d)
    {
        const __m128i mid = Words(128);
        const __m128i screen = _mm_sub_epi16(Words(255), _mm_srli_epi16(ScreenProductHigh(s, d), 7));
        const __m128i multiply = _mm_srli_epi16(_mm_mullo_epi16(s, d), 8);
        const __m128i upper = DivideBy127(_mm_mullo_epi16(_mm_sub_epi16(screen, s), _mm_subs_epu16(d, mid)));
        const __m128i lower = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, multiply), _mm_subs_epu16(mid, d)), 7);
        return _mm_sub_epi16(_mm_add_epi16(s, upper), lower);
    }
};
struct ChannelNearerGreyOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        const __m128i nearer = GreaterBytes(GreyDistanceBytes(d), GreyDistanceBytes(s));
        return pixel_vectors::WithAlphaOf(pixel_vectors::Select(nearer, s, d), d);
    }
};
struct ChannelFartherGreyOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        const __m128i farther = GreaterBytes(GreyDistanceBytes(s), GreyDistanceBytes(d));
        return pixel_vectors::WithAlphaOf(pixel_vectors::Select(farther, s, d), d);
    }
};
struct PixelFartherGreyOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::Select(_mm_cmpgt_epi32(PixelGreyDistance(s), PixelGreyDistance(d)), s, d);
    }
};
struct PixelNearerGreyOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::Select(_mm_cmplt_epi32(PixelGreyDistance(s), PixelGreyDistance(d)), s, d);
    }
};
struct ReverseSubtractOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::WithAlphaOf(_mm_subs_epu8(s, d), d);
    }
};
struct ClampedSubtractOp {
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        return pixel_vectors::WithAlphaOf(_mm_subs_epu8(d, s), d);
    }
};

// ---- Channel modes through the fades ---------------------------------------------------------
// A mode with a channel formula (Ch, giving 0..255 in each 16-bit lane) can go on through the
// fades in 16-bit halves and be packed to bytes once.

template <class Op>
struct HasChannelFormula {
    static constexpr bool value = std::is_base_of<ChannelWords<Op>, Op>::value;
};

// out = the mode's result m for src over layer, then (kMix) the layer faded towards m by the
// mix weight, then (kOpacity) that faded towards src by the opacity; alpha of the layer, as
// every one of those steps keeps it. Weights are 0..255, doubled, in every 16-bit lane. out may
// be layer itself.
template <class Op, bool kMix, bool kOpacity>
void FadeChannelRow(const uint32_t* src, const uint32_t* layer, uint32_t* out, int32_t count, __m128i mixWeight,
                    __m128i opacityWeight)
{
    using namespace pixel_vectors;
    auto half = [&](__m128i s, __m128i l) PIXELS_INLINE_LAMBDA {
        __m128i x = Op::Ch(s, l);
        if (kMix)
            x = FadeHalf(l, x, mixWeight);
        if (kOpacity)
            x = FadeHalf(x, s, opacityWeight);
        return x;
    };
    ForEachGroup(count, [&](int32_t i, int32_t n) PIXELS_INLINE_LAMBDA {
        const Pixels4 s = Load(src + i, n);
        const Pixels4 l = Load(layer + i, n);
        Store(out + i, WithAlphaOf(Narrow(half(Low(s), Low(l)), half(High(s), High(l))), l), n);
    });
}

// ---- The HSL modes --------------------------------------------------------------------------
// Four lanes at a time through the shared HSL code; where a kernel walks two rows of memory it
// takes whole runs of results from HslModeRow instead (kMode), which may use wider lanes.

template <int kModeNumber>
struct HslOp {
    static constexpr int kMode = kModeNumber;
    using Modes = hsl_vectors::HslModes<hsl_vectors::Sse2Lanes>;
    static PIXELS_INLINE Pixels4 Blend(Pixels4 s, Pixels4 d)
    {
        if (kModeNumber == 17)
            return Modes::DestinationHue(s, d);
        if (kModeNumber == 18)
            return Modes::DestinationSaturation(s, d);
        if (kModeNumber == 19)
            return Modes::SourceLightness(s, d);
        return Modes::DestinationLightness(s, d);
    }
};
using DestinationHueOp = HslOp<17>;
using DestinationSaturationOp = HslOp<18>;
using SourceLightnessOp = HslOp<19>;
using DestinationLightnessOp = HslOp<20>;

// Ops other than the HSL ones have no kMode: their results come group by group.
template <class Op, class = void>
struct ResultsByRun {
    static constexpr bool value = false;
};
template <class Op>
struct ResultsByRun<Op, decltype(void(Op::kMode))> {
    static constexpr bool value = true;
};

// Calls body(i, n, s, d, m) over the groups of a source and a destination row, m being the
// mode's result for the group; the body may store into dst, as each run's results are taken
// before it runs.
template <class Op, class Body>
PIXELS_INLINE void ForEachResult(const uint32_t* src, const uint32_t* dst, int32_t count, Body&& body)
{
    using namespace pixel_vectors;
    if constexpr (ResultsByRun<Op>::value) {
        const int32_t kRun = 256;
        uint32_t results[kRun];
        for (int32_t start = 0; start < count; start += kRun) {
            const int32_t n = count - start < kRun ? count - start : kRun;
            HslModeRow(Op::kMode, src + start, dst + start, results, n, HslRowWeights());
            ForEachGroup(n, [&](int32_t i, int32_t k) PIXELS_INLINE_LAMBDA {
                const int32_t at = start + i;
                body(at, k, Load(src + at, k), Load(dst + at, k), Load(results + i, k));
            });
        }
    } else {
        ForEachGroup(count, [&](int32_t i, int32_t n) PIXELS_INLINE_LAMBDA {
            const Pixels4 s = Load(src + i, n);
            const Pixels4 d = Load(dst + i, n);
            body(i, n, s, d, Op::Blend(s, d));
        });
    }
}

// Calls f with the op of the mode, once per row, so each mode gets its own loop. Modes 1..20
// always; 23, 24, 27, 28 when kGreys; 25, 26 when kSubtracts. False for any other mode.
template <bool kGreys, bool kSubtracts, class F>
PIXELS_INLINE bool Dispatch(uint8_t mode, F&& f)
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
    return false;
}

}  // namespace blend_ops
