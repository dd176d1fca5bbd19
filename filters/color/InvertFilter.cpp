/*
 * Inverts chosen channels, the luminance, or the hue, saturation or lightness of a picture, and
 * merges the result with the original by a weight or a mask per pixel. Render gathers the settings
 * and hands InvertRender one world as source, destination and choice image, so the work is done in
 * place. InvertRender sets up a PixelChooser and a RowInverter once, then inverts each row either
 * straight into the destination or into the inverter's row buffer, from which it is blended or
 * selected. RowInverter goes by the mode: an exclusive or, the luminance lanes, or an
 * HslAdjustTable made in its constructor.
 */
#include "filters/color/InvertFilter.h"

#include "filters/color/HSLRender.h"
#include "filters/color/HslAdjustLanes.h"
#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/Pixel32.h"
#include "filters/pixel/WeightedBlend.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "port/TryAllocate.h"

#include <emmintrin.h>

namespace {

enum : uint32_t { kInvertSetting = 10002 };
// The numbers matter: values below kInvertLuminance index kInvertMasks, and the RowInverter
// constructor tests 10 to 12 as a range, so renumbering breaks both.
enum : uint8_t { kInvertRGB = 0, kInvertLuminance = 9, kInvertHue = 10, kInvertSaturation = 11, kInvertLightness = 12 };
// y & 63 is 0 at rows 0, 64, 128 and so on, so the host is asked once in 64 rows.
const int32_t kAbortPollMask = 63;

// The bytes each of the values 0 to 8 turns into 255 - v.
const uint32_t kInvertMasks[9] = {0x00FFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0x00FF0000u, 0x0000FF00u,
                                  0x000000FFu, 0x00FFFF00u, 0x00FF00FFu, 0x0000FFFFu};

// The range test comes before the cast because converting a double that int32_t cannot hold is
// undefined. NaN fails the comparisons and ends as 0.
uint8_t ClampTruncated(double v)
{
    // Toward zero first, then 0 and 255 at the ends.
    const double t = v > -2147483648.0 && v < 2147483648.0 ? double(int32_t(v)) : (v > 0 ? 255.0 : 0.0);
    return uint8_t(t <= 0.0 ? 0 : (t >= 255.0 ? 255 : int32_t(t)));
}

// Luminance through YIQ; the constants are single-precision numbers, the arithmetic double.
uint32_t InvertLuminance(uint32_t p)
{
    const double r = PixelRed(p), g = PixelGreen(p), b = PixelBlue(p);
    const double y = double(0.299f) * r + double(0.587f) * g + double(0.114f) * b;
    const double i = double(0.596f) * r - double(0.275f) * g - double(0.321f) * b;
    const double q = double(0.212f) * r - double(0.528f) * g + double(0.311f) * b;
    // Only the luminance is turned round; i and q go back unchanged. White shows why the clamp is
    // needed: y is about 255, i about 0 and q about -1.3, so blue comes to about -2.2 and is held
    // at 0.
    const double inverted = 255.0 - y;
    const double red = inverted + double(0.955f) * i + double(0.618f) * q;
    const double green = inverted - double(0.271f) * i - double(0.644f) * q;
    const double blue = inverted - double(1.11f) * i + double(1.70f) * q;
    return MakePixel(ClampTruncated(blue), ClampTruncated(green), ClampTruncated(red), PixelAlpha(p));
}

// InvertLuminance on two pixels at a time in double lanes: the same products, sums and
// differences in the same order, so the same bits. The truncated channels fit 32 bits, and the
// saturating packs hold them to 0..255 as ClampTruncated does.
void InvertLuminanceRow(const uint32_t* source, uint32_t* out, int32_t count)
{
    const __m128i byte = _mm_set1_epi32(255);
    auto constant = [](float c) { return _mm_set1_pd(double(c)); };
    int32_t x = 0;
    for (; x + 2 <= count; x += 2) {
        const __m128i p = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + x));
        const __m128d r = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(p, 16), byte));
        const __m128d g = _mm_cvtepi32_pd(_mm_and_si128(_mm_srli_epi32(p, 8), byte));
        const __m128d b = _mm_cvtepi32_pd(_mm_and_si128(p, byte));
        const __m128d y = _mm_add_pd(_mm_add_pd(_mm_mul_pd(constant(0.299f), r), _mm_mul_pd(constant(0.587f), g)),
                                     _mm_mul_pd(constant(0.114f), b));
        const __m128d i = _mm_sub_pd(_mm_sub_pd(_mm_mul_pd(constant(0.596f), r), _mm_mul_pd(constant(0.275f), g)),
                                     _mm_mul_pd(constant(0.321f), b));
        const __m128d q = _mm_add_pd(_mm_sub_pd(_mm_mul_pd(constant(0.212f), r), _mm_mul_pd(constant(0.528f), g)),
                                     _mm_mul_pd(constant(0.311f), b));
        const __m128d inverted = _mm_sub_pd(_mm_set1_pd(255.0), y);
        const __m128d red =
            _mm_add_pd(_mm_add_pd(inverted, _mm_mul_pd(constant(0.955f), i)), _mm_mul_pd(constant(0.618f), q));
        const __m128d green =
            _mm_sub_pd(_mm_sub_pd(inverted, _mm_mul_pd(constant(0.271f), i)), _mm_mul_pd(constant(0.644f), q));
        const __m128d blue =
            _mm_add_pd(_mm_sub_pd(inverted, _mm_mul_pd(constant(1.11f), i)), _mm_mul_pd(constant(1.70f), q));
        // Lanes blue, green, red, alpha of each pixel, then 16-bit and 8-bit saturation.
        const __m128i bg = _mm_unpacklo_epi32(_mm_cvttpd_epi32(blue), _mm_cvttpd_epi32(green));
        const __m128i ra = _mm_unpacklo_epi32(_mm_cvttpd_epi32(red), _mm_srli_epi32(p, 24));
        const __m128i first = _mm_unpacklo_epi64(bg, ra), second = _mm_unpackhi_epi64(bg, ra);
        // The signed pack keeps negatives negative until the unsigned one: -2 becomes 0 and 300
        // becomes 255.
        const __m128i pixels = _mm_packus_epi16(_mm_packs_epi32(first, second), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), pixels);
    }
    for (; x < count; ++x)
        out[x] = InvertLuminance(source[x]);
}

// The one-pixel form that LevelsOf and HslAdjust::Rows reproduce bit for bit, so a formula or
// rounding step changed here has to change there as well.
uint32_t InvertHSLComponent(uint32_t p, uint8_t mode)
{
    const int32_t red = int32_t(PixelRed(p)), green = int32_t(PixelGreen(p)), blue = int32_t(PixelBlue(p));
    int32_t mx = red, mn = red;
    if (green > mx) mx = green;
    if (blue > mx) mx = blue;
    if (green < mn) mn = green;
    if (blue < mn) mn = blue;
    float l = float(mx + mn) * 0.5f;
    float h = 0.0f, s = 0.0f;
    if (mx != mn) {
        const int32_t d = mx - mn;
        // Neither divisor can be 0, since mx and mn differ and their sum lies between 1 and 509.
        // For red 200 with green and blue 100, l is 150 and s is 100 / 210, about 0.476.
        s = l <= 127.5f ? float(double(d) / double(mx + mn)) : float(double(d) / double(510 - (mx + mn)));
        if (red == mx)
            h = float(double(green - blue) / double(d));
        else if (green == mx)
            h = float(double(blue - red) / double(d) + 2.0);
        else
            h = float(double(red - green) / double(d) + 4.0);
        h = float(double(h) * 60.0);
    }
    // A grey arrives with h and s both 0. Inverting saturation gives it s 1, so grey 100 gets m2
    // 200 and m1 0 at hue 0, which is a pure red.
    if (mode == kInvertHue)
        h = float(360.0 - double(h));
    else if (mode == kInvertSaturation)
        s = float(1.0 - double(s));
    else
        l = float(255.0 - double(l));
    if (s == 0.0f)
        return HSLToPixel(h, s, l, PixelAlpha(p));
    // For red 200 over green and blue 100 with lightness inverted, l is 105, m2 about 155 and m1
    // about 55.
    const float m2 = l < 127.5f ? float(double(l) * (1.0 + double(s)))
                                : float(double(l) + 255.0 * double(s) - double(l) * double(s));
    const float m1 = float(2.0 * double(l) - double(m2));
    uint8_t r8, g8, b8;
    HueToChannel(&r8, m1, m2, float(double(h) + 120.0));
    HueToChannel(&g8, m1, m2, h);
    HueToChannel(&b8, m1, m2, float(double(h) - 120.0));
    return MakePixel(b8, g8, r8, PixelAlpha(p));
}

}  // namespace

RowInverter::RowInverter(int32_t widthIn, uint8_t mode) : width(widthIn), invertMode(mode)
{
    const int32_t n = width > 0 ? width : 1;
    rowBuffer = TryNewArray<uint32_t>(size_t(n));
    ready = rowBuffer != nullptr ? 1 : 0;
    if (ready && invertMode >= kInvertHue && invertMode <= kInvertLightness) {
        const HslAdjustment kind = invertMode == kInvertHue          ? HslAdjustment::kInvertHue
                                   : invertMode == kInvertSaturation ? HslAdjustment::kInvertSaturation
                                                                     : HslAdjustment::kInvertLightness;
        mTable = TryNew<HslAdjustTable>(kind, HslAdjustShifts{0.0f, 0.0f, 0.0f});
        // The table object can exist while its own block could not be had, so both are tested.
        if (mTable == nullptr || !mTable->Ready())
            ready = 0;
    }
    if (rowBuffer != nullptr)
        for (int32_t i = 0; i < n; ++i)
            rowBuffer[i] = kOpaqueBlackPixel;
}

RowInverter::~RowInverter()
{
    delete[] rowBuffer;
    // The table's destructor leaves its block in the kept slot if that is empty, for the next
    // table to take up.
    delete mTable;
}

uint32_t RowInverter::InvertPixel(uint32_t p, uint8_t mode)
{
    // For a byte, exclusive or with 0xFF is 255 - v: 200 becomes 55. A byte whose mask is 0 stays.
    if (mode < kInvertLuminance)
        return p ^ kInvertMasks[mode];
    if (mode == kInvertLuminance)
        return InvertLuminance(p);
    if (mode <= kInvertLightness)
        return InvertHSLComponent(p, mode);
    return p;  // a value the menu does not have leaves the pixel as it was
}

void RowInverter::InvertRow(const uint32_t* s, uint32_t* out) const
{
    if (invertMode < kInvertLuminance) {
        // Four pixels a step by hand: the compiler keeps this loop to one pixel a step (it will not
        // check at run time whether the rows overlap), and a row is often inverted onto itself.
        // Each step loads before it stores, so the same row in and out is safe.
        const uint32_t mask = kInvertMasks[invertMode];
        const __m128i masks = _mm_set1_epi32(int(mask));
        const int32_t n = width;
        int32_t i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_xor_si128(p, masks));
        }
        for (; i < n; ++i)
            out[i] = s[i] ^ mask;
        return;
    }
    if (mTable != nullptr && mTable->Ready()) {
        mTable->Row(s, out, width);
        return;
    }
    if (invertMode == kInvertLuminance) {
        InvertLuminanceRow(s, out, width);
        return;
    }
    // Values above 12 end here and are copied, so out is still filled.
    for (int32_t i = 0; i < width; ++i)
        out[i] = InvertPixel(s[i], invertMode);
}

void InvertRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                  FilterGeneralSettings settings, float mix, uint8_t invertMode, uint8_t fieldRendering)
{
    PixelChooser chooser(fieldRendering != 0, settings, choiceImage);
    if (!chooser.ok)
        return;
    const int32_t f = MixWeight(mix);
    const int32_t width = destination->Width();
    RowInverter inverter(width, invertMode);
    if (!inverter.ready)
        return;
    const bool weighted = chooser.soft || f > 0;
    const int32_t rows = destination->Height();
    for (int32_t y = 0; y < rows; ++y) {
        // Stopping here leaves the remaining rows of the destination as they were.
        if ((y & kAbortPollMask) == 0 && int16_t(host->CheckAbort(0, 0)) != 0)
            break;
        const uint32_t* s = source->PixelRow(y);
        uint32_t* d = destination->PixelRow(y);
        if (weighted) {
            // Weights are taken before the row is written. Render passes one world as both choice
            // image and destination, so the colours must be read while they are still the original
            // ones.
            if (chooser.selectAll)
                chooser.SetFullWeights();
            else if (chooser.colourKind)
                chooser.WeighRowByColor(choiceImage->PixelRow(y));
            else
                chooser.WeighRowByShape(y);
            if (f != 0)
                chooser.ScaleWeights(256 - f);
            // Into the buffer and not into d, because the blend still needs the unchanged s, and d
            // may be the same row.
            inverter.InvertRow(s, inverter.rowBuffer);
            BlendRowByWeights(s, inverter.rowBuffer, chooser.weights, d, width);
            continue;
        }
        // The whole row is chosen at full strength, so nothing of s is needed afterwards and it
        // can be inverted straight into d, even onto itself.
        if (chooser.selectAll) {
            inverter.InvertRow(s, d);
            continue;
        }
        if (invertMode == kInvertRGB && !chooser.colourKind && !chooser.shape)
            continue;  // nothing chooses the row
        if (chooser.colourKind)
            chooser.ChooseRowByColor(choiceImage->PixelRow(y));
        else
            chooser.ChooseRowByShape(y);
        inverter.InvertRow(s, inverter.rowBuffer);
        SelectRowByMask(s, inverter.rowBuffer, chooser.mask, d, width);
    }
}

void InvertFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    const uint8_t mode = SettingByte(kInvertSetting);
    const uint8_t field = GetHost()->IsFieldRendering() ? 1 : 0;
    const float mix = ParamFloat(kMixParam);
    // One world can serve as all three because InvertRender takes row y alone from each and
    // finishes reading it before storing over it.
    InvertRender(GetHost(), target, target, target, settings, mix, mode, field);
}
