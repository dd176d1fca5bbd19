#include "imaging/RowKernels.h"

#include "imaging/BlendModeOps.h"
#include "imaging/PixelVectors.h"

using namespace pixel_vectors;
using blend_ops::Dispatch;
using blend_ops::KeepDest;

namespace {

// dst = Op(src, dst) with, where given, each result faded towards src (Fade) and unselected
// pixels kept. The mode's Blend and the fade are picked before the loop, never per pixel.
template <class Op, class FadeStep>
PIXELS_INLINE void BlendRow(const uint32_t* src, uint32_t* dst, int32_t count, const uint8_t* mask, FadeStep fade)
{
    auto group = [&](int32_t i, int32_t n, Pixels4 s, Pixels4 d, Pixels4 m) PIXELS_INLINE_LAMBDA {
        Pixels4 r = fade(m, s, i, n);
        if (mask != nullptr)
            r = Select(LoadMask(mask + i, n), r, d);
        Store(dst + i, r, n);
    };
    blend_ops::ForEachResult<Op>(src, dst, count, group);
}

struct NoFade {
    PIXELS_INLINE Pixels4 operator()(Pixels4 m, Pixels4, int32_t, int32_t) const { return m; }
};

template <bool kKeepFull>
struct WeightFade {
    const int32_t* w;
    PIXELS_INLINE Pixels4 operator()(Pixels4 m, Pixels4 s, int32_t i, int32_t n) const
    {
        return FadeEach<kKeepFull>(m, s, Load(w + i, n));
    }
};

struct OpacityFade {
    const RowFade* fade;
    PIXELS_INLINE Pixels4 operator()(Pixels4 m, Pixels4 s, int32_t, int32_t) const { return fade->Apply(m, s); }
};

// The unsharp step: each channel, alpha included, v = (256 + k) s - k d, 255 from 65280 up,
// 0 at or below 0, else v >> 8.
PIXELS_INLINE uint32_t SharpenOnePixel(uint32_t s, uint32_t d, int32_t k)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t sc = int32_t((s >> shift) & 255), dc = int32_t((d >> shift) & 255);
        const int32_t v = (256 + k) * sc - k * dc;
        const int32_t c = v >= 65280 ? 255 : (v <= 0 ? 0 : v >> 8);
        out |= uint32_t(c) << shift;
    }
    return out;
}

// With s and d interleaved as 16-bit pairs, one multiply-add gives v of a channel; the two
// saturating packs then clamp v >> 8 to 0..255, which is the step's clamp.
PIXELS_INLINE __m128i SharpenHalf(__m128i s, __m128i d, __m128i factors)
{
    const __m128i first = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(s, d), factors), 8);
    const __m128i second = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(s, d), factors), 8);
    return _mm_packs_epi32(first, second);
}

void SharpenRow(const uint32_t* src, uint32_t* dst, int32_t count, int32_t opacity)
{
    const int32_t k = 3 * opacity;
    // Both factors fit 16 bits for these opacities; others go pixel by pixel.
    if (opacity < 0 || opacity > 10000) {
        for (int32_t i = 0; i < count; ++i)
            dst[i] = SharpenOnePixel(src[i], dst[i], k);
        return;
    }
    const __m128i factors = _mm_set1_epi32(int(uint32_t(uint16_t(256 + k)) | (uint32_t(uint16_t(-k)) << 16)));
    ForEachGroup(count, [&](int32_t i, int32_t n) PIXELS_INLINE_LAMBDA {
        const Pixels4 s = Load(src + i, n);
        const Pixels4 d = Load(dst + i, n);
        const __m128i low = SharpenHalf(Low(s), Low(d), factors);
        const __m128i high = SharpenHalf(High(s), High(d), factors);
        Store(dst + i, Narrow(low, high), n);
    });
}

// R, G, B = (x * factor) >> 8 for factors 0..256, alpha kept.
PIXELS_INLINE Pixels4 ScaleRGB(Pixels4 p, __m128i factor)
{
    const Pixels4 scaled = Narrow(_mm_srli_epi16(_mm_mullo_epi16(Low(p), factor), 8),
                                  _mm_srli_epi16(_mm_mullo_epi16(High(p), factor), 8));
    return WithAlphaOf(scaled, p);
}

PIXELS_INLINE uint32_t ScaleOnePixel(uint32_t p, int32_t factor)
{
    uint32_t out = p & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(((int32_t((p >> shift) & 255) * factor) >> 8) & 255) << shift;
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
        if (a < 0)
            a = 0;
        if (a > 255)
            a = 255;
        row[i] = (row[i] & 0x00FFFFFFu) | (uint32_t(a) << 24);
    }
}

}  // namespace

void BlendRows(const uint32_t* src, uint32_t* dst, int32_t count, int32_t mode)
{
    if (count <= 0)
        return;
    Dispatch<true, true>(uint8_t(mode), [&](auto op) {
        using Op = decltype(op);
        if constexpr (blend_ops::ResultsByRun<Op>::value)
            HslModeRow(Op::kMode, src, dst, dst, count, HslRowWeights());
        else
            BlendRow<Op>(src, dst, count, nullptr, NoFade());
    });
}

void BlendRowsMasked(const uint32_t* src, uint32_t* dst, int32_t count, int32_t mode, const uint8_t* mask)
{
    if (count <= 0)
        return;
    Dispatch<true, false>(uint8_t(mode), [&](auto op) { BlendRow<decltype(op)>(src, dst, count, mask, NoFade()); });
}

void BlendRowsWeighted(const uint32_t* src, uint32_t* dst, int32_t count, const int32_t* w, int32_t mode)
{
    BlendRowsWeightedMasked(src, dst, count, w, mode, nullptr);
}

void BlendRowsWeightedMasked(const uint32_t* src, uint32_t* dst, int32_t count, const int32_t* w, int32_t mode,
                             const uint8_t* mask)
{
    if (count <= 0)
        return;
    const bool known = Dispatch<true, false>(uint8_t(mode), [&](auto op) {
        BlendRow<decltype(op)>(src, dst, count, mask, WeightFade<true>{w});
    });
    // Any other mode fades dst itself, also at weights above 256.
    if (!known)
        BlendRow<KeepDest>(src, dst, count, mask, WeightFade<false>{w});
}

void BlendRowsOpacity(const uint32_t* src, uint32_t* dst, int32_t count, int32_t opacity, int32_t mode)
{
    if (count <= 0)
        return;
    const uint8_t m = uint8_t(mode);
    if (m == 25) {
        SharpenRow(src, dst, count, opacity);
        return;
    }
    if (opacity == 256 && m != 26) {
        BlendRows(src, dst, count, m);
        return;
    }
    const RowFade result(opacity, true);
    const bool known = Dispatch<true, true>(m, [&](auto op) {
        using Op = decltype(op);
        if constexpr (blend_ops::ResultsByRun<Op>::value) {
            if (opacity >= 0) {
                HslRowWeights weights;
                weights.opacity = opacity;
                HslModeRow(Op::kMode, src, dst, dst, count, weights);
                return;
            }
        }
        if constexpr (blend_ops::HasChannelFormula<Op>::value) {
            if (result.OnVectors()) {
                blend_ops::FadeChannelRow<Op, false, true>(src, dst, dst, count, result.DoubledWeight(),
                                                           result.DoubledWeight());
                return;
            }
        }
        BlendRow<Op>(src, dst, count, nullptr, OpacityFade{&result});
    });
    if (!known) {
        const RowFade plain(opacity, false);
        if (!plain.KeepsResult())
            BlendRow<KeepDest>(src, dst, count, nullptr, OpacityFade{&plain});
    }
}

void BlendRowsOpacityMasked(const uint32_t* src, uint32_t* dst, int32_t count, int32_t opacity, int32_t mode,
                            const uint8_t* mask)
{
    if (count <= 0)
        return;
    if (opacity == 256) {
        BlendRowsMasked(src, dst, count, mode, mask);
        return;
    }
    const RowFade result(opacity, true);
    const bool known = Dispatch<true, false>(uint8_t(mode), [&](auto op) {
        BlendRow<decltype(op)>(src, dst, count, mask, OpacityFade{&result});
    });
    if (!known) {
        const RowFade plain(opacity, false);
        if (!plain.KeepsResult())
            BlendRow<KeepDest>(src, dst, count, mask, OpacityFade{&plain});
    }
}

void BlendColorRow(uint32_t* row, uint32_t colour, int32_t count, int32_t* w, int32_t mode)
{
    if (count <= 0)
        return;
    const uint8_t m = uint8_t(mode);
    if (m == 21 || m == 22) {
        ChangeAlphaRow(row, count, w, m == 22);
        return;
    }
    // The colour plays dst with the row pixel's alpha; "Normal" keeps it whole before the fade.
    // Every mode here leaves the result the row pixel's alpha, so a weight of 0, which fades
    // all the way back to the row pixel, leaves it as it was.
    const Pixels4 paint = _mm_set1_epi32(int(colour));
    auto loop = [&](auto op) {
        using Op = decltype(op);
        ForEachGroup(count, [&](int32_t i, int32_t n) PIXELS_INLINE_LAMBDA {
            const Pixels4 old = Load(row + i, n);
            const __m128i weights = ClampWeights(Load(w + i, n));
            Store(w + i, weights, n);
            Store(row + i, FadeClamped(Op::Blend(old, WithAlphaOf(paint, old)), old, weights), n);
        });
    };
    if (!Dispatch<false, false>(m, loop))
        loop(KeepDest());
}

void BlendColorRowWeighted(uint32_t* row, uint32_t colour, int32_t count, int32_t* w, int32_t mode, int32_t opacity)
{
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
    const Pixels4 paint = _mm_set1_epi32(int(colour));
    const bool scaleByVector = opacity >= 0 && opacity <= 256;
    const __m128i factor = _mm_set1_epi16(int16_t(scaleByVector ? opacity : 0));
    auto loop = [&](auto op) {
        using Op = decltype(op);
        ForEachGroup(count, [&](int32_t i, int32_t n) PIXELS_INLINE_LAMBDA {
            const Pixels4 old = Load(row + i, n);
            // The row's own image scaled by the opacity: what shows where the colour is not whole.
            Pixels4 scaled;
            if (scaleByVector) {
                scaled = ScaleRGB(old, factor);
            } else {
                uint32_t lanes[4];
                Spill(old, lanes);
                for (int k = 0; k < 4; ++k)
                    lanes[k] = ScaleOnePixel(lanes[k], opacity);
                scaled = Fill(lanes);
            }
            // The mode's result keeps the row pixel's alpha, and a weight of 0 gives the scaled
            // pixel itself.
            const __m128i weights = ClampWeights(Load(w + i, n));
            Store(w + i, weights, n);
            Store(row + i, FadeClamped(Op::Blend(old, WithAlphaOf(paint, old)), scaled, weights), n);
        });
    };
    if (!Dispatch<false, false>(m, loop))
        loop(KeepDest());
}

void ScaleRowRGB(uint32_t* row, int32_t count, int32_t factor)
{
    if (count <= 0 || factor == 256)
        return;
    if (factor < 0 || factor > 256) {
        for (int32_t i = 0; i < count; ++i)
            row[i] = ScaleOnePixel(row[i], factor);
        return;
    }
    const __m128i f = _mm_set1_epi16(int16_t(factor));
    ForEachGroup(count, [&](int32_t i, int32_t n) PIXELS_INLINE_LAMBDA {
        Store(row + i, ScaleRGB(Load(row + i, n), f), n);
    });
}

int32_t ClampBlendMode(int32_t v)
{
    const int32_t low = v & 255;
    return low <= 22 ? low : 0;
}
