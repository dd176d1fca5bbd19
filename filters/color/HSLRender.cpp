/*
 * Shifts pixels in hue, saturation and lightness and blends the result by the chooser's weights.
 * HSLRender builds one HSLRowAdjuster for the whole render and feeds it row by row. The adjuster
 * uses a prepared table when the shifts fit one; otherwise it converts pixel by pixel, through a
 * small colour cache. ConvertPixel goes from levels to hue, saturation and lightness, and
 * HSLToPixel comes back through ChannelLevel.
 */
#include "filters/color/HSLRender.h"

#include "filters/color/HslAdjustLanes.h"
#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/Pixel32.h"
#include "filters/pixel/WeightedBlend.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "port/TryAllocate.h"

#include <cmath>
#include <new>
#include <memory>

namespace {

const int32_t kAbortPollMask = 63;
const float kOneSixtieth = 1.0f / 60.0f;  // 0.0166666675

// Values outside 0 to 255, and those that are not numbers, give 0, since converting them straight
// to an integer could be undefined.
inline uint8_t TruncToByte(float v)
{
    return v >= 0.0f && v < 256.0f ? uint8_t(int32_t(v)) : uint8_t(0);
}

}  // namespace

namespace {

// The level ramps up from m1 to m2 over hues 0 to 60, stays at m2 until 180, ramps down until 240
// and rests at m1 for the remainder. With m1 50 and m2 200, hues 30 and 210 both give 125.
inline int32_t ChannelLevel(float m1, float m2, float hue)
{
    // One remainder in place of turning by 360 at a time. The remainder is exact, and so is every
    // one of those turns down to the last, so the result is the same to the bit; only the final
    // step from below 0 rounds, which may land on 360 itself. Hues within one turn of the range,
    // the usual ones, take that one step straight away.
    float h = hue;
    // The negated range test also sends a hue that is not a number to fmod, which hands it on as
    // such; an infinite hue becomes one there.
    if (!(h >= -360.0f && h < 720.0f))
        h = std::fmod(h, 360.0f);
    if (h < 0.0f)
        h = h + 360.0f;
    if (h >= 360.0f)
        h = h - 360.0f;
    double v;
    if (h < 60.0f)
        v = double(m1) + (double(m2) - double(m1)) * double(h) * double(kOneSixtieth);
    else if (h < 180.0f)
        v = m2;
    else if (h < 240.0f)
        v = double(m1) + (double(m2) - double(m1)) * (240.0 - double(h)) * double(kOneSixtieth);
    else
        v = m1;  // also a hue that is not a number
    int32_t level = 0;
    // Extreme m1 or m2 could push the value past what an int32_t holds, where the conversion is
    // undefined; the level then stays 0.
    if (v > -2147483648.0 && v < 2147483648.0)
        level = int32_t(v);
    return level;
}

}  // namespace


int32_t HueToChannel(uint8_t* out, float m1, float m2, float hue)
{
    const int32_t level = ChannelLevel(m1, m2, hue);
    *out = uint8_t(level);
    return level;
}

uint32_t HSLToPixel(float h, float s, float l, uint32_t alpha)
{
    if (s == 0.0f) {
        const uint32_t grey = TruncToByte(l);
        return MakePixel(grey, grey, grey, alpha);
    }
    // m2 is the highest channel level and m1 the lowest, with l halfway between. Lightness 100 and
    // saturation 0.5 give 150 and 50. The second form keeps m2 at or below 255 for light colours.
    const float m2 = l < 127.5f ? float(double(l) * (1.0 + double(s)))
                                : float((255.0 * double(s) + double(l)) - double(l) * double(s));
    const float m1 = float(2.0 * double(l) - double(m2));
    // The three channels read the same ramp 120 degrees apart. At hue 0 with levels 50 and 150,
    // red reads hue 120 and gets 150, while green at 0 and blue at -120, wrapped to 240, get 50.
    const uint32_t r = uint8_t(ChannelLevel(m1, m2, float(double(h) + 120.0)));
    const uint32_t g = uint8_t(ChannelLevel(m1, m2, h));
    const uint32_t b = uint8_t(ChannelLevel(m1, m2, float(double(h) - 120.0)));
    return MakePixel(b, g, r, alpha);
}

HSLRowAdjuster::HSLRowAdjuster(int32_t countIn, float hue, float saturation, float lightness)
    : count(countIn), hueShift(hue), saturationShift(saturation), lightnessShift(lightness)
{
    // At least one pixel is allocated, so an empty row does not count as a failure.
    const int32_t n = count > 0 ? count : 1;
    scratch = TryNewArray<uint32_t>(size_t(n));
    ok = scratch != nullptr ? 1 : 0;
    const HslAdjustShifts shifts{hueShift, saturationShift, lightnessShift};
    // Once the shifts fit the table, failing to get it makes the whole adjuster unusable; there is
    // no fall back to single pixels.
    if (ok && HslAdjustLanesFit(HslAdjustment::kShift, shifts)) {
        mTable = TryNew<HslAdjustTable>(HslAdjustment::kShift, shifts);
        if (mTable == nullptr || !mTable->Ready())
            ok = 0;
    }
    if (scratch != nullptr)
        for (int32_t i = 0; i < n; ++i)
            scratch[i] = kOpaqueBlackPixel;
    // Unlike the scratch row and the table, the cache may fail without clearing ok.
    mCacheKeys = new (std::nothrow) uint32_t[kCacheSize];
    mCacheValues = new (std::nothrow) uint32_t[kCacheSize];
    // Marks the slots as empty. The values stay unset, which is harmless because a slot's value is
    // read only after its key matched or was just written.
    if (mCacheKeys != nullptr)
        for (uint32_t i = 0; i < kCacheSize; ++i)
            mCacheKeys[i] = kNoColour;
}

HSLRowAdjuster::~HSLRowAdjuster()
{
    delete[] scratch;
    delete mTable;
    delete[] mCacheKeys;
    delete[] mCacheValues;
}

// Alpha is left out of the key and put back from the pixel, so one entry serves a colour at any
// alpha. The call writes to the cache without a lock, so one adjuster must not be shared between
// threads.
uint32_t HSLRowAdjuster::AdjustPixel(uint32_t p)
{
    const uint32_t colour = p & 0x00FFFFFFu;
    if (mCacheKeys == nullptr || mCacheValues == nullptr)
        return ConvertPixel(p);
    // Folds the high bits into the 12-bit slot. Colours 0x001000 and 0x000002 both land in slot 2,
    // where the later one simply replaces the earlier.
    const uint32_t slot = (colour ^ (colour >> 11) ^ (colour >> 19)) & (kCacheSize - 1);
    if (mCacheKeys[slot] != colour) {
        mCacheKeys[slot] = colour;
        mCacheValues[slot] = ConvertPixel(colour) & 0x00FFFFFFu;
    }
    return mCacheValues[slot] | (p & 0xFF000000u);
}

uint32_t HSLRowAdjuster::ConvertPixel(uint32_t p) const
{
    const int32_t red = int32_t(PixelRed(p)), green = int32_t(PixelGreen(p)), blue = int32_t(PixelBlue(p));
    int32_t mx = red, mn = red;
    if (green > mx) mx = green;
    if (blue > mx) mx = blue;
    if (green < mn) mn = green;
    if (blue < mn) mn = blue;
    const int32_t sum = mx + mn;
    const int32_t d = mx - mn;
    float l = float(sum) * 0.5f;
    float h = 0.0f, s = 0.0f;
    // Grey pixels skip this and keep hue and saturation 0. Inside, the sum lies strictly between 0
    // and 510, so neither division is by zero.
    if (mx != mn) {
        // Levels 150, 50, 50 have sum 200 and difference 100, hence lightness 100 and saturation
        // 0.5.
        s = l <= 127.5f ? float(double(d) / double(sum)) : float(double(d) / double(510 - sum));
        float f;
        if (red == mx)
            f = float(double(green - blue) / double(d));
        else if (green == mx)
            f = float(double(blue - red) / double(d) + 2.0);
        else
            f = float(double(red - green) / double(d) + 4.0);
        h = float(double(f) * 60.0);
    }
    // The hue may now be negative or above 360; ChannelLevel wraps it later.
    h = float(double(hueShift) + double(h));
    // Shifts that are no number leave the channel at its low end, never an undefined conversion.
    if (s > 0.0f) {
        s = float(double(s) + double(saturationShift));
        if (!(s >= 0.0f))
            s = 0.0f;
        else if (s > 1.0f)
            s = 1.0f;
    }
    l = float(double(l) + double(lightnessShift));
    if (!(l >= 0.0f))
        l = 0.0f;
    else if (l > 255.0f)
        l = 255.0f;
    return HSLToPixel(h, s, l, PixelAlpha(p));
}

void HSLRowAdjuster::AdjustRow(const uint32_t* source, uint32_t* destination)
{
    if (mTable != nullptr && mTable->Ready()) {
        mTable->Row(source, destination, count);
        return;
    }
    // Each pixel depends only on itself, so this loop may work in place.
    for (int32_t i = 0; i < count; ++i)
        destination[i] = AdjustPixel(source[i]);
}

void HSLRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
               FilterGeneralSettings settings, float mix, float hue, float saturation, float lightness,
               uint8_t fieldRendering)
{
    PixelChooser chooser(fieldRendering != 0, settings, source);
    if (!chooser.ok)
        return;
    const int32_t weight = MixWeight(mix);
    const float saturationShift = saturation * 0.01f;
    const float lightnessShift = lightness * 2.55f;
    const int32_t width = destination->Width();
    HSLRowAdjuster adjuster(width, hue, saturationShift, lightnessShift);
    if (!adjuster.ok)
        return;
    // Decided once for all rows, as neither the softness of the choice nor the mix changes between
    // them.
    const bool weighted = chooser.soft || weight > 0;
    const int32_t rows = destination->Height();
    for (int32_t r = 0; r < rows; ++r) {
        if ((r & kAbortPollMask) == 0 && int16_t(host->CheckAbort(0, 0)) != 0)
            break;
        const uint32_t* s = source->PixelRow(r);
        uint32_t* d = destination->PixelRow(r);
        if (weighted) {
            if (chooser.selectAll)
                chooser.SetFullWeights();
            else if (chooser.colourKind)
                chooser.WeighRowByColor(choiceImage->PixelRow(r));
            else
                chooser.WeighRowByShape(r);
            // Mix counts toward the unfiltered image: a weight of 64 leaves the adjusted pixels
            // 192 of 256.
            if (weight != 0)
                chooser.ScaleWeights(256 - weight);
            // The adjusted row goes to the scratch row because the blend still needs the
            // unfiltered source, which callers pass as the destination too.
            adjuster.AdjustRow(s, adjuster.scratch);
            BlendRowByWeights(s, adjuster.scratch, chooser.weights, d, width);
        } else if (chooser.selectAll) {
            adjuster.AdjustRow(s, d);
        } else if (chooser.colourKind) {
            chooser.ChooseRowByColor(choiceImage->PixelRow(r));
            const uint8_t* mask = chooser.mask;
            // Goes pixel by pixel instead of through AdjustRow, so that only chosen pixels are
            // converted.
            for (int32_t x = 0; x < width; ++x)
                d[x] = mask[x] != 0 ? adjuster.AdjustPixel(s[x]) : s[x];
        }
    }
}
