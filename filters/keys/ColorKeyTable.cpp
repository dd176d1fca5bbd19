/*
 * Keys runs of pixels by looking up each pixel's distance from the key colour in a table of 768
 * alpha factors. The constructor does all the setup: the ramp, the integer weights, the key's HSL
 * parts and the reciprocal that replaces a division. Afterwards the spans only read these members.
 * KeySpan picks the weighted, plain RGB or HSL path; each fills a block of up to 64 distances and
 * then lets KeyPixels change the alphas. LinearColorKeyRows builds one table per call and hands it
 * to WalkKeyRegion.
 */
#include "filters/keys/ColorKeyTable.h"

#include "filters/keys/HslKeyParts.h"
#include "filters/keys/KeyArithmetic.h"
#include "filters/keys/KeyRegionWalk.h"
#include "filters/keys/LumaKeyTable.h"
#include "imaging/BlendModes.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const uint8_t kOutputKeepColour = 6;

inline int32_t AbsDiff(uint32_t a, uint32_t b)
{
    const int32_t d = int32_t(a) - int32_t(b);
    return d < 0 ? -d : d;
}

// |dR| + |dG| + |dB| of two pixel words.
inline int32_t RGBDistance(uint32_t p, uint32_t k)
{
    // At most 3 x 255 = 765, so the result indexes the table without a cap. The alpha byte is left
    // out.
    return AbsDiff(p & 255u, k & 255u) + AbsDiff((p >> 8) & 255u, (k >> 8) & 255u) +
           AbsDiff((p >> 16) & 255u, (k >> 16) & 255u);
}

inline int32_t Cap(int32_t d)
{
    // Bounds the index from above only; the callers pass distances that are not negative.
    return d > ColorKeyTable::kSize - 1 ? ColorKeyTable::kSize - 1 : d;
}

// A weight 0..100 percent as trunc(w x 10).
int32_t Weight(float w)
{
    // Gives whole numbers 0..1000, for example 12.34 percent as 123. The upper bound keeps the
    // weighted sum below 2^20, which the reciprocal needs.
    return TruncSaturated(double(ClampFloat(w, 0.0f, 100.0f)) * 10.0);
}

// Copies n pixels, the alpha of each keyed by factor[distance(p)].
template <class Distance>
void KeyPixels(const ColorKeyTable& t, const uint32_t* s, uint32_t* d, int32_t n, Distance distance)
{
    // The distance functor must return 0..767, as the lookup is not checked, and it must be called
    // exactly once per pixel in order, because the block callers step a counter in it.
    const int32_t* f = t.factor;
    if (t.keepColour) {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t p = s[i];
            // Scales the transparency, 255 - alpha, instead of the alpha: factor 0 leaves no
            // transparency and gives 255, while a high factor keeps the pixel near its own alpha.
            const uint32_t a = 255u - ScaleAlpha(255u - (p >> 24), uint32_t(f[distance(p)]));
            d[i] = (p & 0x00FFFFFFu) | a << 24;
        }
    } else {
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t p = s[i];
            d[i] = (p & 0x00FFFFFFu) | ScaleAlpha(p >> 24, uint32_t(f[distance(p)])) << 24;
        }
    }
}

}  // namespace

float WrapPositive(float x, float m)
{
    // For m = 360, -30 becomes 330, and -360 becomes 360 rather than 0.
    return x >= 0.0f ? std::fmod(x, m) : m - std::fmod(-x, m);
}

ColorKeyTable::ColorKeyTable(float similarity, float red, float green, float blue, float softness, uint32_t key,
                             bool weights, bool keep, uint8_t match)
    : keyColour(key), useWeights(weights), keepColour(keep), colourMatch(match), keyHue(0), keySaturation(0),
      keyLightness(0)
{
    // The key's HSL parts are needed by these three matches alone; for the others they stay 0 and
    // are not read.
    if (match == kMatchHSL || match == kMatchChroma || match == kMatchHue) {
        HSLColor c;
        RGBToHSL(key, &c);
        keyHue = c.hue;
        keySaturation = c.saturation;
        keyLightness = c.lightness;
    }
    const double S = similarity, F = softness, three = double(3.0f);
    // Similarity 100 and Softness 20 give lo = 240 and hi = 300, so distance 270 gets 30 x 255 /
    // 60 = 127 after truncation. When Softness exceeds Similarity, lo is negative and even the key
    // colour starts partway up the ramp: 10 and 20 give lo = -30 and factor[0] = 127.
    int32_t lo = TruncSaturated(three * S - three * F);
    int32_t hi = TruncSaturated(three * S);
    if (lo > kSize - 1)
        lo = kSize - 1;
    if (hi > kSize - 1)
        hi = kSize - 1;
    redWeight = Weight(red);
    blueWeight = Weight(blue);
    greenWeight = Weight(green);
    // The mean weight plus 256, so equal weights cancel out and leave the plain RGB distance. With
    // red alone at 100 percent the divisor is 333 + 256 = 589: a red difference of 10 counts 12560
    // / 589 = 21, a green one 2560 / 589 = 4.
    divisor = (redWeight + blueWeight + greenWeight) / 3 + 256;
    // Softness 0 makes lo equal hi, so the ramp branch with its division by Softness is not
    // entered.
    for (int32_t i = 0; i < kSize; ++i) {
        if (i < lo)
            factor[i] = 0;
        else if (i < hi)
            factor[i] = TruncToByte((double(i) - double(lo)) * 255.0 / (three * F));
        else
            factor[i] = 255;
    }
    // The divisor lies in 256 .. 1256: l = 11 bits at most, so the shift stays below 32.
    int32_t l = 0;
    // Finds the smallest power of two not below the divisor: 589 gives l = 10 and a shift of 30.
    while ((int32_t(1) << l) < divisor)
        ++l;
    shift = 20 + l;
    // Rounded up, so that exact multiples of the divisor do not fall one short. The 20 extra bits
    // in the shift keep the excess too small to reach the next quotient while n is below 2^20.
    reciprocal = uint32_t(((uint64_t(1) << shift) + uint64_t(divisor) - 1) / uint64_t(divisor));
}

// Gives the same quotient as the weighted lanes of KeyRGBSpan; Distance adds the cap.
int32_t ColorKeyTable::WeightedDistance(const uint32_t* pixel) const
{
    const uint32_t p = *pixel, k = keyColour;
    const int32_t dB = AbsDiff(p & 255u, k & 255u), dG = AbsDiff((p >> 8) & 255u, (k >> 8) & 255u);
    const int32_t dR = AbsDiff((p >> 16) & 255u, (k >> 16) & 255u);
    // At most 256 x 765 + 1000 x 765 < 2^20: the reciprocal is exact there.
    const uint32_t n = uint32_t(256 * (dR + dG + dB) + redWeight * dR + greenWeight * dG + blueWeight * dB);
    // The product's two halves shifted apart: the shift lies in 28 .. 31 and the quotient below
    // 2^12, so no 64-bit shift is needed.
    const uint64_t product = uint64_t(n) * reciprocal;
    const uint32_t high = uint32_t(product >> 32), low = uint32_t(product);
    return int32_t((high << (32 - shift)) | (low >> shift));
}

void ColorKeyTable::KeyWeightedSpan(const uint32_t* s, uint32_t* d, int32_t n) const
{
    KeyRGBSpan<true>(s, d, n);
}

template <bool kWeighted>
void ColorKeyTable::KeyRGBSpan(const uint32_t* s, uint32_t* d, int32_t n) const
{
    // The distances of a run of pixels four at a time, then each pixel's alpha. The sum
    // 256 (dR + dG + dB) + wR dR + wG dG + wB dB is (256 + wR) dR + ...: each factor at most
    // 1256 and each difference at most 255 fit the 16-bit multiply-adds, the sum below 2^20.
    constexpr int32_t kRun = 64;
    alignas(16) int32_t distance[kRun];
    const __m128i zero = _mm_setzero_si128();
    const __m128i key = _mm_set1_epi32(int32_t(keyColour));
    // Unweighted, the plain sum |dR| + |dG| + |dB|.
    const int16_t fR = int16_t(kWeighted ? 256 + redWeight : 1), fG = int16_t(kWeighted ? 256 + greenWeight : 1);
    const int16_t fB = int16_t(kWeighted ? 256 + blueWeight : 1);
    // Arguments run from the highest lane down, so fB meets the lowest byte, blue, and the 0
    // cancels the alpha difference.
    const __m128i factors = _mm_set_epi16(0, fR, fG, fB, 0, fR, fG, fB);
    const __m128i by = _mm_set1_epi32(int32_t(reciprocal));
    const __m128i right = _mm_cvtsi32_si128(shift);
    const __m128i last = _mm_set1_epi32(kSize - 1);
    for (int32_t start = 0; start < n; start += kRun) {
        const int32_t m = std::min(kRun, n - start);
        for (int32_t i = 0; i < m; i += 4) {
            __m128i v;
            if (i + 4 <= m) {
                v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + start + i));
            } else {
                // A short last group goes through a padded copy so that nothing past the source's
                // end is read. The padding's distances are stored but KeyPixels does not ask for
                // them.
                uint32_t tail[4] = {0, 0, 0, 0};
                std::memcpy(tail, s + start + i, size_t(m - i) * 4);
                v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tail));
            }
            // Of the two saturating subtractions one is 0, so their union is the absolute
            // difference per byte: 10 against 200 gives 0 and 190.
            const __m128i apart = _mm_or_si128(_mm_subs_epu8(v, key), _mm_subs_epu8(key, v));
            const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(apart, zero), factors);
            const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(apart, zero), factors);
            const __m128 lowF = _mm_castsi128_ps(low), highF = _mm_castsi128_ps(high);
            // Each pixel comes out of the multiply-add as two sums, blue with green and red with
            // the zeroed alpha; the shuffles bring the halves of four pixels together.
            const __m128i sum = _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(lowF, highF, _MM_SHUFFLE(2, 0, 2, 0))),
                                              _mm_castps_si128(_mm_shuffle_ps(lowF, highF, _MM_SHUFFLE(3, 1, 3, 1))));
            // Plain sums stop at 765 and need neither division nor cap.
            if (!kWeighted) {
                _mm_store_si128(reinterpret_cast<__m128i*>(distance + i), sum);
                continue;
            }
            // Quotients below 2^12: each 64-bit lane's shifted product fits its low half.
            const __m128i even = _mm_srl_epi64(_mm_mul_epu32(sum, by), right);
            // The 32-bit multiply reads only the even lanes, so the odd sums are moved down first
            // and their quotients moved back up below.
            const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(sum, 32), by), right);
            const __m128i q = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
            const __m128i over = _mm_cmpgt_epi32(q, last);
            _mm_store_si128(reinterpret_cast<__m128i*>(distance + i),
                            _mm_or_si128(_mm_andnot_si128(over, q), _mm_and_si128(over, last)));
        }
        int32_t i = 0;  // KeyPixels asks once a pixel, in order
        KeyPixels(*this, s + start, d + start, m, [&distance, &i](uint32_t) { return distance[i++]; });
    }
}

int32_t ColorKeyTable::HSLDistance(uint32_t p) const
{
    HSLColor c;
    RGBToHSL(p, &c);
    const float ds = float(std::fabs(double(c.saturation) - double(keySaturation)));
    const float apart = float(std::fabs(double(c.hue) - double(keyHue)));
    // Both hues lie in -60 .. 300, so apart is at most 360 and only 360 itself wraps.
    float dh = apart < 360.0f ? apart : WrapPositive(apart, 360.0f);
    // Takes the shorter way round the circle: hues 290 and -50 lie 340 apart, which becomes 20.
    if (!(dh < 180.0f))
        dh = 360.0f - dh;
    const float dl = float(std::fabs(double(c.lightness) - double(keyLightness)));
    return PartsDistance(dh, ds, dl);
}

int32_t ColorKeyTable::PartsDistance(float dh, float ds, float dl) const
{
    switch (colourMatch) {
    case kMatchHSL: {
        // The factor makes half a turn of hue worth 1.4166666 x 180 = 255, the same as a
        // saturation difference of 1.
        const float u = float(double(1.4166666f) * double(dh) + 255.0 * double(ds));
        return Cap(TruncSaturated(u + dl));
    }
    case kMatchChroma:
        // Without lightness the two parts get larger shares: 180 degrees and a saturation
        // difference of 1 each count 383.
        return Cap(TruncSaturated(float(double(2.1277778f) * double(dh) + 383.0 * double(ds))));
    default:
        return Cap(TruncSaturated(dh * kHueStepsPerDegree));
    }
}

void ColorKeyTable::KeyHSLSpan(const uint32_t* s, uint32_t* d, int32_t n) const
{
    // The hue, saturation and lightness apart of a run of pixels in lanes, then each pixel's
    // distance and alpha.
    constexpr int32_t kRun = 64;
    float dh[kRun], ds[kRun], dl[kRun];
    int32_t distance[kRun];
    for (int32_t start = 0; start < n; start += kRun) {
        const int32_t m = std::min(kRun, n - start);
        // Whole fours are read in place and the rest from a padded copy. With m = 62, whole is 60
        // and the tail fills entries 60..63, still inside the arrays.
        const int32_t whole = m & ~3;
        HslKeyDifferences(s + start, whole, keyHue, keySaturation, keyLightness, dh, ds, dl);
        if (whole < m) {
            uint32_t tail[4] = {0, 0, 0, 0};
            std::memcpy(tail, s + start + whole, size_t(m - whole) * 4);
            HslKeyDifferences(tail, 4, keyHue, keySaturation, keyLightness, dh + whole, ds + whole, dl + whole);
        }
        // The parts are made up to a whole four (the tail from zero pixels): their distances too.
        HslKeyDistances(colourMatch, dh, ds, dl, distance, (m + 3) & ~3);
        int32_t i = 0;  // KeyPixels asks once a pixel, in order
        KeyPixels(*this, s + start, d + start, m, [&distance, &i](uint32_t) { return distance[i++]; });
    }
}

int32_t ColorKeyTable::Distance(uint32_t p) const
{
    // Weights take precedence over the colour match, in the same order as in KeySpan.
    if (useWeights)
        return Cap(WeightedDistance(&p));
    switch (colourMatch) {
    case kMatchRGB:
        return RGBDistance(p, keyColour);
    case kMatchHSL:
    case kMatchChroma:
    case kMatchHue:
        return HSLDistance(p);
    default:
        return -1;
    }
}

void ColorKeyTable::KeySpan(const uint32_t* s, uint32_t* d, int32_t n) const
{
    if (useWeights) {
        KeyWeightedSpan(s, d, n);
        return;
    }
    switch (colourMatch) {
    case kMatchRGB:
        KeyRGBSpan<false>(s, d, n);
        break;
    case kMatchHSL:
    case kMatchChroma:
    case kMatchHue:
        KeyHSLSpan(s, d, n);
        break;
    default:
        // An unknown match has no distance to look up, so the pixels are copied with their alphas
        // unchanged.
        for (int32_t i = 0; i < n; ++i)
            d[i] = s[i];
        break;
    }
}

bool LinearColorKeyRows(Host* host, PixWorld* source, PixWorld* destination, float similarity, float redWeight,
                        float greenWeight, float blueWeight, float softness, uint32_t keyColour, float left, float top,
                        float right, float bottom, uint8_t region, uint8_t elsewhereTransparent, uint8_t outputCode,
                        uint8_t colourMatch)
{
    // Weights apply to the RGB match alone. All zero would give 256 x sum / 256, the plain sum, so
    // that case takes the unweighted path.
    const bool useWeights = colourMatch == kMatchRGB && !(redWeight == 0.0f && greenWeight == 0.0f && blueWeight == 0.0f);
    const ColorKeyTable table(similarity, redWeight, greenWeight, blueWeight, softness, keyColour, useWeights,
                              outputCode == kOutputKeepColour, colourMatch);
    return WalkKeyRegion(host, source, destination, left, top, right, bottom, region, elsewhereTransparent, table);
}
