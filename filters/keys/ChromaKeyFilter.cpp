/*
 * Keys out a blue, green or red backing in place. Render reads the sliders and turns the margins
 * into a pixel rectangle; ChromaKeyer converts the sliders to factors once, and its row workers
 * then only read them. For each pixel inside the rectangle, the lead of the key channel over the
 * other two sets the transparency, the key colour is subtracted from what remains, and the key
 * channel is capped to limit spill. Pixels outside it get alpha 0. KeySpan and KeyPixel hold the
 * same arithmetic twice and must be changed together.
 */
#include "filters/keys/ChromaKeyFilter.h"

#include "base/Host.h"
#include "filters/keys/KeyArithmetic.h"
#include "imaging/PixWorld.h"
#include "imaging/RowGroupRun.h"

#include <emmintrin.h>

namespace {

enum : int32_t {
    kColorParam = 59,
    kBlueParam = 61,
    kDensityParam = 62,
    kGreenParam = 63,
    kRedParam = 64,
    kBalanceParam = 65,
    kLightnessParam = 66,
    kSpillRatioParam = 157,
    kToneMixParam = 158,
    kRangeParam = 159,
    kLeftParam = 24,
    kTopParam = 25,
    kRightParam = 26,
    kBottomParam = 27,
};

// Bit positions of the channels in a pixel word.
enum : int { kBlueShift = 0, kGreenShift = 8, kRedShift = 16 };

// 2 v 0.001 + 0.8, the constants single precision, the sum formed in double.
double SliderFactor(float v)
{
    // Slider 0 gives 0.8, 100 gives 1.0 and 200 gives 1.2, so the middle position is neutral.
    return 2.0 * double(v) * double(0.001f) + double(0.8f);
}

// Every slider of the filter runs 0..200 but Lightness (0..100); a value from a damaged block is
// held to its range so that no factor is NaN or infinite.
float Slider(float v, float top = 200.0f)
{
    return ClampFloat(v, 0.0f, top);
}

// The scalar forms of the packed operations, with their answers for equal operands: the pass
// gives the same bytes four pixels at a time and one at a time.
inline float MaxPs(float a, float b) { return a > b ? a : b; }
// Like minps and maxps, these return the second operand when the comparison fails, also for NaN,
// so the operand order matters.
inline float MinPs(float a, float b) { return a < b ? a : b; }

// The constants of one pass, in the order the pixel arithmetic uses them.
struct PassConstants {
    // The weights include the division by 256, so weighted channels run from 0 to about 1.2, while
    // the key colour below stays on the 0..255 scale of the pixels.
    float weightRed, weightGreen, weightBlue;
    float balance, balanceRest;
    float density, lightness;
    float keyBlue, keyGreen, keyRed;
    float toneMix, toneMixRest, spillRatio, range;
};

// One pixel: key amount, un-mixing, then the spill limit on channel P (X and Y the two others).
template <int P, int X, int Y>
uint32_t KeyPixel(uint32_t px, const PassConstants& c)
{
    const float bf = float(int32_t(px & 255u)), gf = float(int32_t((px >> 8) & 255u));
    const float rf = float(int32_t((px >> 16) & 255u));
    const float w[3] = {bf * c.weightBlue, gf * c.weightGreen, rf * c.weightRed};
    // P, X and Y are bit shifts; divided by 8 they index the arrays, which are therefore ordered
    // blue, green, red.
    const float p = w[P / 8], x = w[X / 8], y = w[Y / 8];
    const float hi = MaxPs(x, y), lo = MinPs(x, y);
    // At balance 1.0 only the stronger of the other two channels counts. At 0.8 a fifth of the
    // weaker is mixed in; at 1.2 a fifth of it is taken away.
    const float m = c.balance * hi + c.balanceRest * lo;
    // With neutral factors and lightness 1, blue 192, green 64 and red 32 on a blue key give 0.75
    // - 0.25, so k is 0.5 and an alpha of 255 becomes 127.
    float k = c.lightness * (p - c.density * m);
    k = MinPs(MaxPs(k, 0.0f), 1.0f);
    const float a = 1.0f - k;
    // Fully keyed pixels leave before the division by a; they keep their colour and lose only
    // alpha.
    if (a == 0.0f)
        return px & 0x00FFFFFFu;
    const int32_t alpha = int32_t(float(int32_t(px >> 24)) * a);
    const float in[3] = {bf, gf, rf};
    const float key[3] = {c.keyBlue, c.keyGreen, c.keyRed};
    int32_t out[3];
    // Undoes the mix c = key x k + own x a. In the example with key blue 255, blue becomes (192 -
    // 127.5) / 0.5 = 129, green 128 and red 64.
    for (int ch = 0; ch < 3; ++ch)
        out[ch] = int32_t(MinPs(MaxPs((in[ch] - key[ch] * k) / a, 0.0f), 255.0f));
    // Tests the alpha left after keying: at 25 the key channel stays as it is, from 26 it is
    // capped.
    if (alpha > 25) {
        const float xf = float(out[X / 8]), yf = float(out[Y / 8]);
        const float d1 = MaxPs(yf - xf, 0.0f), d2 = MaxPs(xf - yf, 0.0f), low = MinPs(xf, yf);
        // Continuing the example, X is red 64 and Y is green 128. With tone mix 0.5 and the spill
        // ratio and range factors at 0, the limit is 0.5 x 64 + 0.5 x 64 = 64, so blue drops from
        // 129 to 64.
        const float limit = c.toneMix * d1 + c.toneMixRest * low + c.spillRatio * yf + c.range * d2;
        const float capped = float(int32_t(limit));
        // A negative range factor can push the limit below 0; the outer maximum keeps the channel
        // from going negative and spilling into other bits when packed.
        out[P / 8] = int32_t(MaxPs(MinPs(float(out[P / 8]), capped), 0.0f));
    }
    return uint32_t(out[0]) | uint32_t(out[1]) << 8 | uint32_t(out[2]) << 16 | uint32_t(alpha) << 24;
}

inline __m128 Channel(__m128i px, int shift)
{
    return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(px, shift), _mm_set1_epi32(255)));
}

inline __m128 Pick(int shift, __m128 b, __m128 g, __m128 r)
{
    return shift == kBlueShift ? b : (shift == kGreenShift ? g : r);
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    // Chooses bit by bit, so each lane of the mask must be all ones or all zeros, as the packed
    // comparisons deliver.
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Pixels x0 .. x1 - 1 of one row, four at a time and the rest one by one, by the same arithmetic.
template <int P, int X, int Y>
void KeySpan(uint32_t* row, int32_t x0, int32_t x1, const PassConstants& c)
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), top = _mm_set1_ps(255.0f);
    const __m128 wr = _mm_set1_ps(c.weightRed), wg = _mm_set1_ps(c.weightGreen), wb = _mm_set1_ps(c.weightBlue);
    const __m128 bal = _mm_set1_ps(c.balance), balRest = _mm_set1_ps(c.balanceRest);
    const __m128 dens = _mm_set1_ps(c.density), light = _mm_set1_ps(c.lightness);
    const __m128 kb = _mm_set1_ps(c.keyBlue), kg = _mm_set1_ps(c.keyGreen), kr = _mm_set1_ps(c.keyRed);
    const __m128 tone = _mm_set1_ps(c.toneMix), toneRest = _mm_set1_ps(c.toneMixRest);
    const __m128 spill = _mm_set1_ps(c.spillRatio), range = _mm_set1_ps(c.range);
    const __m128i colourBits = _mm_set1_epi32(0x00FFFFFF), threshold = _mm_set1_epi32(25);
    int32_t x = x0;
    for (; x + 4 <= x1; x += 4) {
        // An unaligned load, because x0 follows the rectangle and may be any pixel of the row.
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128 bf = Channel(px, kBlueShift), gf = Channel(px, kGreenShift), rf = Channel(px, kRedShift);
        const __m128 wbf = _mm_mul_ps(bf, wb), wgf = _mm_mul_ps(gf, wg), wrf = _mm_mul_ps(rf, wr);
        const __m128 p = Pick(P, wbf, wgf, wrf), xw = Pick(X, wbf, wgf, wrf), yw = Pick(Y, wbf, wgf, wrf);
        const __m128 hi = _mm_max_ps(xw, yw), lo = _mm_min_ps(xw, yw);
        const __m128 m = _mm_add_ps(_mm_mul_ps(bal, hi), _mm_mul_ps(balRest, lo));
        __m128 k = _mm_mul_ps(light, _mm_sub_ps(p, _mm_mul_ps(dens, m)));
        k = _mm_min_ps(_mm_max_ps(k, zero), one);
        const __m128 a = _mm_sub_ps(one, k);
        // Lanes with a = 0 still go through the division below when their neighbours need it; this
        // mask replaces their results at the end.
        const __m128i gone = _mm_castps_si128(_mm_cmpeq_ps(a, zero));
        // Mostly the backing (all four transparent) or the subject (none keyed at all).
        const int anyKeyed = _mm_movemask_ps(_mm_cmpgt_ps(k, zero));
        // Only a short cut: the final Select would give these four pixels the same value.
        if (_mm_movemask_ps(_mm_castsi128_ps(gone)) == 15) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(px, colourBits));
            continue;
        }
        __m128i alpha, ob, og, orr;
        __m128 obf, ogf, orf;
        if (anyKeyed == 0) {
            // k = 0: alpha x 1 and (c - K x 0) / 1 are the pixel's own values.
            alpha = _mm_srli_epi32(px, 24);
            ob = _mm_and_si128(px, _mm_set1_epi32(255));
            og = _mm_and_si128(_mm_srli_epi32(px, 8), _mm_set1_epi32(255));
            orr = _mm_and_si128(_mm_srli_epi32(px, 16), _mm_set1_epi32(255));
            obf = bf, ogf = gf, orf = rf;
        } else {
            // The truncating conversions match the int32_t casts in KeyPixel; rounding ones would
            // make the result depend on which pixels fall into the row's tail.
            alpha = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(px, 24)), a));
            ob = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_div_ps(_mm_sub_ps(bf, _mm_mul_ps(kb, k)), a), zero), top));
            og = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_div_ps(_mm_sub_ps(gf, _mm_mul_ps(kg, k)), a), zero), top));
            orr = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_div_ps(_mm_sub_ps(rf, _mm_mul_ps(kr, k)), a), zero), top));
            obf = _mm_cvtepi32_ps(ob), ogf = _mm_cvtepi32_ps(og), orf = _mm_cvtepi32_ps(orr);
        }
        // Groups without any keyed pixel come through here as well: the spill limit depends on
        // alpha, not on k, so opaque subject pixels are capped too.
        const __m128 xf = Pick(X, obf, ogf, orf), yf = Pick(Y, obf, ogf, orf), pf = Pick(P, obf, ogf, orf);
        const __m128 d1 = _mm_max_ps(_mm_sub_ps(yf, xf), zero), d2 = _mm_max_ps(_mm_sub_ps(xf, yf), zero);
        const __m128 low = _mm_min_ps(xf, yf);
        // The terms are added in the same order as in KeyPixel, since float sums can differ when
        // regrouped.
        const __m128 limit = _mm_add_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(tone, d1), _mm_mul_ps(toneRest, low)), _mm_mul_ps(spill, yf)),
            _mm_mul_ps(range, d2));
        const __m128 capped = _mm_cvtepi32_ps(_mm_cvttps_epi32(limit));
        const __m128i limited = _mm_cvttps_epi32(_mm_max_ps(_mm_min_ps(pf, capped), zero));
        const __m128i spilled = _mm_cmpgt_epi32(alpha, threshold);
        if (P == kBlueShift)
            ob = Select(spilled, limited, ob);
        else if (P == kGreenShift)
            og = Select(spilled, limited, og);
        else
            orr = Select(spilled, limited, orr);
        const __m128i keyed = _mm_or_si128(_mm_or_si128(ob, _mm_slli_epi32(og, 8)),
                                           _mm_or_si128(_mm_slli_epi32(orr, 16), _mm_slli_epi32(alpha, 24)));
        const __m128i out = Select(gone, _mm_and_si128(px, colourBits), keyed);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
    for (; x < x1; ++x)
        row[x] = KeyPixel<P, X, Y>(row[x], c);
}

void ClearAlpha(uint32_t* row, int32_t x0, int32_t x1)
{
    for (int32_t x = x0; x < x1; ++x)
        row[x] &= 0x00FFFFFFu;
}

}  // namespace

DominantColor::Screen DominantColor::ScreenOf(uint32_t key)
{
    const uint32_t b = key & 255u, g = (key >> 8) & 255u, r = (key >> 16) & 255u;
    // Ties go to blue, then green: a grey or black key counts as blue, and equal red and green
    // above blue count as green.
    if (b >= r && b >= g)
        return kBlueScreen;
    if (g >= r && g >= b)
        return kGreenScreen;
    return kRedScreen;
}

ChromaKeyer::ChromaKeyer(PixWorld* targetIn, uint32_t key, float blue, float density, float green, float red,
                         float balance, float lightness, float spillRatio, float toneMix, float range, Rect rectIn)
    : target(targetIn), keyColour(key), rect(rectIn)
{
    weightRed = float(SliderFactor(Slider(red)) / 256.0);
    weightGreen = float(SliderFactor(Slider(green)) / 256.0);
    weightBlue = float(SliderFactor(Slider(blue)) / 256.0);
    dominant.density = float(SliderFactor(Slider(density)));
    // The slider's 0..100 becomes a gain of 0..10, so 10 is neutral and 0 keys nothing.
    dominant.lightness = float(double(Slider(lightness, 100.0f)) * double(0.1f));
    dominant.balance = float(SliderFactor(Slider(balance)));
    dominant.spillRatio = float(double(Slider(spillRatio)) * double(0.01f));
    dominant.toneMix = float(double(Slider(toneMix)) * double(0.01f));
    // Centred on 100: the slider's 0..200 becomes -1..1.
    dominant.range = float((double(Slider(range)) - 100.0) * double(0.01f));
    dominant.toneMixRest = 1.0f - dominant.toneMix;
    dominant.screen = DominantColor::ScreenOf(key);
}

void ChromaKeyer::ApplyRows(RowGroupWorker& worker, int32_t first, int32_t last) const
{
    const int32_t width = target->Width();
    PassConstants c;
    c.weightRed = weightRed;
    c.weightGreen = weightGreen;
    c.weightBlue = weightBlue;
    c.balance = dominant.balance;
    c.balanceRest = 1.0f - dominant.balance;
    c.density = dominant.density;
    c.lightness = dominant.lightness;
    c.keyBlue = float(int32_t(keyColour & 255u));
    c.keyGreen = float(int32_t((keyColour >> 8) & 255u));
    c.keyRed = float(int32_t((keyColour >> 16) & 255u));
    c.toneMix = dominant.toneMix;
    c.toneMixRest = dominant.toneMixRest;
    c.spillRatio = dominant.spillRatio;
    c.range = dominant.range;
    // The garbage matte decides per row where the keyed span lies; outside it alpha becomes 0.
    const int32_t x0 = rect.left < 0 ? 0 : (rect.left > width ? width : rect.left);
    // x1 is held between x0 and the width, so the cleared and keyed spans cover the row exactly
    // once. A reversed rectangle gives x1 = x0 and clears the whole row.
    const int32_t x1 = rect.right < x0 ? x0 : (rect.right > width ? width : rect.right);
    for (int32_t y = first; y <= last; ++y) {
        // Asked before each row, so a stop leaves the remaining rows of the group unkeyed in the
        // target.
        if (worker.StopRequested(y))
            return;
        uint32_t* row = target->PixelRow(y);
        if (y < rect.top || y >= rect.bottom || x0 >= x1) {
            ClearAlpha(row, 0, width);
            continue;
        }
        ClearAlpha(row, 0, x0);
        // The order of the last two arguments matters: the spill ratio scales Y alone, and tone
        // mix and range act on opposite signs of Y - X.
        switch (dominant.screen) {
        case DominantColor::kBlueScreen:
            KeySpan<kBlueShift, kRedShift, kGreenShift>(row, x0, x1, c);
            break;
        case DominantColor::kGreenScreen:
            KeySpan<kGreenShift, kRedShift, kBlueShift>(row, x0, x1, c);
            break;
        default:
            KeySpan<kRedShift, kGreenShift, kBlueShift>(row, x0, x1, c);
            break;
        }
        ClearAlpha(row, x1, width);
    }
}

void ChromaKeyer::Apply(Host* host)
{
    if (target == nullptr || !target->HasPixels() || target->Width() <= 0 || target->Height() <= 0)
        return;
    // Source and destination are the same image, which works because each result depends on its
    // own pixel only.
    RunRowGroups(host, target, target,
                 [this](RowGroupWorker& worker, int32_t first, int32_t last) { ApplyRows(worker, first, last); });
}

// The sliders are a run of plain floats with density between blue and green; swapped arguments
// would compile without complaint.
void ChromaKeyRender(Host* host, PixWorld* target, uint32_t keyColour, float blue, float density, float green,
                     float red, float balance, float lightness, float spillRatio, float toneMix, float range,
                     Rect rect)
{
    ChromaKeyer keyer(target, keyColour, blue, density, green, red, balance, lightness, spillRatio, toneMix, range,
                      rect);
    keyer.Apply(host);
}

void ChromaKeyFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    const float bottom = ClampFloat(ParamFloat(kBottomParam), 0.0f, 1.0f);
    const float right = ClampFloat(ParamFloat(kRightParam), 0.0f, 1.0f);
    const float top = ClampFloat(ParamFloat(kTopParam), 0.0f, 1.0f);
    const float left = ClampFloat(ParamFloat(kLeftParam), 0.0f, 1.0f);
    const int16_t w = int16_t(target->bounds.right - target->bounds.left);
    const int16_t h = int16_t(target->bounds.bottom - target->bounds.top);
    Rect rect;
    rect.left = TruncToInt16(double(left) * double(w));
    // Right and bottom are margins measured from the far edge: at width 720, left 0.25 and right
    // 0.25 keep columns 180 to 539. Margins that meet or cross leave nothing to key, and the whole
    // image turns transparent.
    rect.right = int16_t(w - TruncToInt16(double(right) * double(w)));
    rect.top = TruncToInt16(double(top) * double(h));
    rect.bottom = int16_t(h - TruncToInt16(double(bottom) * double(h)));
    const uint32_t key = ParamBits(kColorParam);
    ChromaKeyRender(GetHost(), target, key, ParamFloat(kBlueParam), ParamFloat(kDensityParam), ParamFloat(kGreenParam),
                    ParamFloat(kRedParam), ParamFloat(kBalanceParam), ParamFloat(kLightnessParam),
                    ParamFloat(kSpillRatioParam), ParamFloat(kToneMixParam), ParamFloat(kRangeParam), rect);
}
