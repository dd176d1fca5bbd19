#include "effects/lights/RowShading.h"
#include "shapes/LightChannelLanes.h"

#include <emmintrin.h>

namespace {

inline uint32_t Clamp255(uint32_t v)
{
    return v > 255u ? 255u : v;
}

inline uint32_t Channel(uint32_t p, int shift)
{
    return (p >> shift) & 255u;
}

// The pixel with each of B, G, R replaced by f(channel, colour channel); alpha kept.
template <class Formula>
inline void ShadeSpan(uint32_t* row, const LightCell* lights, int32_t start, int32_t end, uint32_t colour,
                      Formula f)
{
    const uint32_t cb = Channel(colour, 0), cg = Channel(colour, 8), cr = Channel(colour, 16);
    for (int32_t x = start; x < end; ++x) {
        const uint32_t p = row[x];
        const LightCell& cell = lights[x];
        row[x] = (p & 0xFF000000u) | f(Channel(p, 0), cb, cell) | f(Channel(p, 8), cg, cell) << 8 |
                 f(Channel(p, 16), cr, cell) << 16;
    }
}

// The white light's formulas, (ch (a + d) + (s << 8)) >> 8 (s = 0 without a highlight), four
// pixels at a time where a + d and s both lie in 0 .. 2^15 - 1: there no unsigned product or sum
// wraps, the shift splits as (ch (a + d)) >> 8 plus s, and that is (ch x) >> 16 with
// x = (a + d) << 8. A group with a term outside goes pixel by pixel.
template <bool kHighlight>
inline void ShadeWhiteSpan(uint32_t* row, const LightCell* lights, int32_t start, int32_t end, uint32_t a)
{
    const auto white = [a](uint32_t ch, uint32_t, const LightCell& l) {
        return Clamp255((ch * (a + uint32_t(l.diffuse)) + (kHighlight ? uint32_t(l.specular) << 8 : 0u)) >> 8);
    };
    const __m128i ambient = _mm_set1_epi32(int32_t(a));
    const __m128i outside = _mm_set1_epi32(~0x7FFF);
    int32_t x = start;
    for (; x + 4 <= end; x += 4) {
        const __m128 first = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lights + x)));
        const __m128 second = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lights + x + 2)));
        const __m128i factor =
            _mm_add_epi32(ambient, _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0))));
        const __m128i s = kHighlight ? _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)))
                                     : _mm_setzero_si128();
        const __m128i inside = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(factor, s), outside), _mm_setzero_si128());
        if (_mm_movemask_epi8(inside) != 0xFFFF) {
            ShadeSpan(row, lights, x, x + 4, 0xFFFFFFFFu, white);
            continue;
        }
        __m128i* at = reinterpret_cast<__m128i*>(row + x);
        _mm_storeu_si128(at, ScaleLightChannels(_mm_loadu_si128(at), _mm_slli_epi32(factor, 8), s));
    }
    ShadeSpan(row, lights, x, end, 0xFFFFFFFFu, white);
}

}  // namespace

void RowShading::Set(int32_t ambientLevel, bool diffuse, bool specular, uint32_t lightColour, bool subtract)
{
    subtractSpecular = subtract ? 1 : 0;
    ambient = ambientLevel;
    ambientWide = int32_t(uint32_t(ambientLevel) << 8);
    diffuseOn = diffuse ? 1 : 0;
    specularOn = specular ? 1 : 0;
    colour = lightColour;
    const bool white = Channel(colour, 0) == 255u && Channel(colour, 8) == 255u && Channel(colour, 16) == 255u;
    coloured = (diffuse || specular) && !white ? 1 : 0;
    if (specular) {
        if (subtract)
            mode = kColouredBoth;
        else if (!coloured)
            mode = kWhiteHighlight;
        else
            mode = diffuse ? kColouredBoth : kColouredHighlight;
    } else if (!diffuse) {
        mode = kFlat;
    } else if (!coloured) {
        mode = kWhiteDiffuse;
    } else {
        mode = ambient != 0 ? kColouredAmbient : kColouredDiffuse;
    }
}

void RowShading::ApplyShadingToRow(uint32_t* row, const LightCell* lights, int32_t start, int32_t end) const
{
    if (start >= end)
        return;
    const uint32_t a = uint32_t(ambient);
    const uint32_t wide = uint32_t(ambientWide);
    // Products and sums wrap as 32-bit unsigned numbers; only the highlight-and-diffuse formula is
    // signed.
    switch (mode) {
    case kFlat:
        // The only formula without cells: a surface lit by the ambient level alone has none.
        for (int32_t x = start; x < end; ++x) {
            const uint32_t p = row[x];
            row[x] = (p & 0xFF000000u) | Clamp255((Channel(p, 0) * a) >> 8) | Clamp255((Channel(p, 8) * a) >> 8) << 8 |
                     Clamp255((Channel(p, 16) * a) >> 8) << 16;
        }
        break;
    case kWhiteDiffuse:
        ShadeWhiteSpan<false>(row, lights, start, end, a);
        break;
    case kColouredDiffuse:
        ShadeSpan(row, lights, start, end, colour, [](uint32_t ch, uint32_t c, const LightCell& l) {
            return Clamp255((c * ch * uint32_t(l.diffuse)) >> 16);
        });
        break;
    case kColouredAmbient:
        ShadeSpan(row, lights, start, end, colour, [wide](uint32_t ch, uint32_t c, const LightCell& l) {
            return Clamp255(((c * uint32_t(l.diffuse) + wide) * ch) >> 16);
        });
        break;
    case kColouredHighlight:
        ShadeSpan(row, lights, start, end, colour, [wide](uint32_t ch, uint32_t c, const LightCell& l) {
            return Clamp255((c * (uint32_t(l.specular) << 8) + ch * wide) >> 16);
        });
        break;
    case kWhiteHighlight:
        ShadeWhiteSpan<true>(row, lights, start, end, a);
        break;
    case kColouredBoth: {
        const bool subtract = subtractSpecular != 0;
        const int64_t w = int64_t(ambientWide);
        ShadeSpan(row, lights, start, end, colour, [w, subtract](uint32_t ch, uint32_t c, const LightCell& l) {
            const int64_t base = (int64_t(c) * l.diffuse + w) * int64_t(ch);
            const int64_t h = int64_t(c) * (int64_t(l.specular) << 8);
            int64_t v = subtract ? base - h : base + h;
            // The difference counts by its size; a sum below 0 (from a negative ambient) is black.
            if (v < 0)
                v = subtract ? -v : 0;
            v >>= 16;
            return uint32_t(v > 255 ? 255 : v);
        });
        break;
    }
    default:
        break;
    }
}
