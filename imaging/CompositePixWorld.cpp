#include "imaging/CompositePixWorld.h"
#include "imaging/BlendModeOps.h"
#include "imaging/PixelVectors.h"
#include "imaging/RowKernels.h"

#include <algorithm>
#include <cstring>

using namespace pixel_vectors;

namespace {

bool SameSize(const PixWorld& a, const PixWorld& b)
{
    return a.Width() == b.Width() && a.Height() == b.Height();
}

// The mix path of one row in a single pass: the layer L (dst), the mode's result M = mode(S, L),
// X = M + (((L - M) * (256 - mix)) >> 8), then dst = S + (((X - S) * opacity) >> 8), alpha of L
// throughout. Each pixel gets what the mode's row, the mix fade and the opacity fade give it in
// turn, with no temporary row. Modes the row kernel leaves alone give M = L.
template <class Op>
void MixRow(const uint32_t* src, uint32_t* dst, int32_t count, const RowFade& mix, const RowFade& opacity,
            const HslRowWeights& weights)
{
    if constexpr (blend_ops::ResultsByRun<Op>::value) {
        if (weights.mix >= 0 && weights.opacity >= 0) {
            HslModeRow(Op::kMode, src, dst, dst, count, weights);
            return;
        }
    }
    if constexpr (blend_ops::HasChannelFormula<Op>::value) {
        if (mix.OnVectors() && (opacity.OnVectors() || opacity.KeepsResult())) {
            if (opacity.KeepsResult())
                blend_ops::FadeChannelRow<Op, true, false>(src, dst, dst, count, mix.DoubledWeight(),
                                                           mix.DoubledWeight());
            else
                blend_ops::FadeChannelRow<Op, true, true>(src, dst, dst, count, mix.DoubledWeight(),
                                                          opacity.DoubledWeight());
            return;
        }
    }
    auto group = [&](int32_t i, int32_t n, Pixels4 s, Pixels4 layer, Pixels4 m) PIXELS_INLINE_LAMBDA {
        Store(dst + i, opacity.Apply(mix.Apply(layer, m), s), n);
    };
    blend_ops::ForEachResult<Op>(src, dst, count, group);
}

// Every channel of b moved toward a by at most c, for c of 0 to 255: b loses min(b - a, c)
// when above a and gains min(a - b, c) when below, neither of which can leave the byte.
PIXELS_INLINE Pixels4 StepToward4(Pixels4 a, Pixels4 b, __m128i c)
{
    const __m128i down = _mm_min_epu8(_mm_subs_epu8(b, a), c);
    const __m128i up = _mm_min_epu8(_mm_subs_epu8(a, b), c);
    return _mm_add_epi8(_mm_sub_epi8(b, down), up);
}

}  // namespace

void BlendRowsMix(const uint32_t* src, uint32_t* dst, uint32_t* temp, int32_t count, int32_t mode, int32_t mix)
{
    if (count <= 0)
        return;
    const RowFade fade(256 - mix, true);
    auto loop = [&](auto op) {
        using Op = decltype(op);
        auto group = [&](int32_t i, int32_t n, Pixels4, Pixels4, Pixels4 m) PIXELS_INLINE_LAMBDA {
            Store(temp + i, m, n);
            Store(dst + i, fade.Apply(Load(dst + i, n), m), n);
        };
        blend_ops::ForEachResult<Op>(src, temp, count, group);
    };
    if (!blend_ops::Dispatch<true, true>(uint8_t(mode), loop))
        loop(blend_ops::KeepDest());
}

void StepRowToward(const uint32_t* a, uint32_t* b, int32_t count, int32_t c)
{
    if (c < 0) {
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
        return;
    }
    // From 255 up every byte lands on a's.
    const __m128i reach = _mm_set1_epi8(int8_t(uint8_t(std::min(c, 255))));
    ForEachGroup(count, [&](int32_t i, int32_t n) PIXELS_INLINE_LAMBDA {
        Store(b + i, StepToward4(Load(a + i, n), Load(b + i, n), reach), n);
    });
}

void MixPixWorlds(const PixWorld* a, PixWorld* b, int32_t c)
{
    if (a == nullptr || b == nullptr || !a->HasPixels() || !b->HasPixels())
        return;
    // b is expected to be a's size; never step past it.
    const int height = std::min(a->Height(), b->Height());
    const int width = std::min(a->Width(), b->Width());
    for (int y = 0; y < height; ++y)
        StepRowToward(a->PixelRow(y), b->PixelRow(y), width, c);
}

bool CompositePixWorld(CompositeParams* p)
{
    PixWorld* source = p->source;
    PixWorld* destination = p->destination;
    if (source == nullptr || destination == nullptr)
        return false;

    if (p->opacity == 0) {
        source->CopyInto(*destination);
        return true;
    }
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

    if (mode != 0 && p->mix < 256 && mode != 25) {
        // The layer's row is read before its pixels are written, so the mode, the mix and the
        // opacity run in one pass over the destination row itself.
        const RowFade mix(256 - p->mix, true);
        const RowFade opacity(p->opacity, true);
        HslRowWeights weights;
        weights.mix = 256 - p->mix;
        weights.opacity = p->opacity;
        auto rows = [&](auto op) {
            for (int i = 0; i < height; ++i) {
                uint32_t* d = destination->PixelRow(i);
                if (fromBackground)
                    std::memmove(d, p->background.PixelRow(i), rowBytes);
                MixRow<decltype(op)>(source->PixelRow(i), d, width, mix, opacity, weights);
            }
        };
        if (!blend_ops::Dispatch<true, true>(uint8_t(mode), rows))
            rows(blend_ops::KeepDest());
        return true;
    }

    for (int i = 0; i < height; ++i) {
        const uint32_t* s = source->PixelRow(i);
        uint32_t* d = destination->PixelRow(i);
        if (fromBackground)
            std::memmove(d, p->background.PixelRow(i), rowBytes);
        BlendRowsOpacity(s, d, width, p->opacity, mode);
        if (mode == 25)
            StepRowToward(s, d, width, 256 - p->mix);
    }
    return true;
}
