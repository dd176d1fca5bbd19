/*
 * Shifts red, green and blue separately, by tables in the Positive and Negative modes and by added
 * offsets in Linear. ColorBalanceFilter::Render reads the parameters and passes the target as all
 * three images. ColorBalanceRender then picks the weighted driver for soft choices or a mix above
 * 0; without weights it uses a channel lookup for the tables and its own row loop for the offsets.
 * The mode and its tables or offsets are stored in the engine before a driver runs.
 */
#include "filters/color/ColorBalanceFilter.h"

#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/Pixel32.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"

#include <cmath>

namespace {

enum : uint32_t { kModeSetting = 10002 };
enum : int32_t { kRedParam = 119, kGreenParam = 120, kBlueParam = 121 };
enum : uint8_t { kPositive = 0, kNegative = 1, kLinear = 2 };
// Polls for an abort on rows 0, 64, 128 and so on.
const int32_t kAbortPollMask = 63;

// 0.5 added before: 0 at or below 0, 255 at or above 255, else toward zero.
uint8_t RoundedLevel(double w)
{
    // Written as a negation so that a value that is not a number also ends at 0 rather than in the
    // integer conversion.
    if (!(w > 0.0))
        return 0;
    if (w >= 255.0)
        return 255;
    return uint8_t(int32_t(w));
}

// With a gain of 2, level 100 becomes 200 in Positive. In Negative its distance from white, 155,
// is halved to 77.5 and rounded to 78, giving 177. Positive therefore keeps black fixed, and
// Negative keeps white fixed.
void BuildBalanceTable(uint8_t* table, float gain, uint8_t mode)
{
    for (int32_t i = 0; i < 256; ++i) {
        if (mode == kPositive)
            table[i] = RoundedLevel(double(i) * double(gain) + 0.5);
        else
            table[i] = uint8_t(255 - RoundedLevel(double(255 - i) / double(gain) + 0.5));
    }
}

// An offset taken toward zero; a damaged value beyond any level saturates.
int32_t Offset(float x)
{
    // Only a value that is not a number differs from itself; it counts as no shift. The bounds
    // below keep the conversion within the integer's range, and -3.7 becomes -3.
    if (!(x == x))
        return 0;
    if (x >= 65536.0f)
        return 65536;
    if (x <= -65536.0f)
        return -65536;
    return int32_t(x);
}

}  // namespace

float ColorBalanceGain(float x)
{
    if (x == 0.0f)
        return 1.0f;
    return float(std::pow(2.0, double(x) * double(3.0f / 255.0f)));
}

void PixelFilter::BuildColorBalanceMaps(float red, float green, float blue, uint8_t balance)
{
    // Linear has no tables, so any mode but the two table modes leaves the maps untouched.
    if (balance != kPositive && balance != kNegative)
        return;
    BuildBalanceTable(table0, ColorBalanceGain(red), balance);
    BuildBalanceTable(table1, ColorBalanceGain(green), balance);
    BuildBalanceTable(table2, ColorBalanceGain(blue), balance);
}

void ColorBalanceRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                        FilterGeneralSettings settings, float mix, float red, float green, float blue, uint8_t mode,
                        uint8_t fieldRendering)
{
    PixelChooser chooser(fieldRendering != 0, settings, source);
    if (!chooser.ok)
        return;
    PixelFilter filter(source, destination, choiceImage, mix, kPixelModeColorBalance, &chooser, 0);
    if (!filter.ready)
        return;
    const bool weighted = chooser.soft || mix > 0;
    filter.balanceMode = mode;
    if (mode != kLinear) {
        filter.BuildColorBalanceMaps(red, green, blue, mode);
        // This must come before the drivers, which would otherwise run on tables without contents.
        if (mode != kPositive && mode != kNegative) {
            // A mode the menu does not have: the tables were never filled, so nothing changes.
            return;
        }
        if (weighted)
            filter.RunRowOperationWithMix(host);
        else
            filter.RunChannelLookup(host);
        return;
    }
    // Blue, green, red, alpha is the channel order of the pixel, the one MakePixel takes; the 0
    // keeps alpha unchanged.
    const int32_t offsets[4] = {Offset(blue), Offset(green), Offset(red), 0};
    if (weighted) {
        for (int c = 0; c < 3; ++c)
            filter.balanceOffsets[c] = offsets[c];
        filter.RunRowOperationWithMix(host);
        return;
    }
    const int32_t rows = destination->Height();
    const int32_t width = destination->Width();
    for (int32_t r = 0; r < rows; ++r) {
        // An abort leaves the rows already written in place. Only the low 16 bits of the answer
        // count.
        if ((r & kAbortPollMask) == 0 && int16_t(host->CheckAbort(0, 0)) != 0)
            return;
        const uint32_t* s = source->PixelRow(r);
        uint32_t* d = destination->PixelRow(r);
        if (chooser.selectAll) {
            AddOffsetsRow(offsets, s, d, width);
        } else if (chooser.colourKind) {
            chooser.ChooseRowByColor(s);
            // Shifted into the engine's row buffer, not into the destination: source and
            // destination may be the same row, and pixels outside the mask still need their
            // unfiltered values.
            AddOffsetsRow(offsets, s, filter.rowBuffer, width);
            const uint8_t* mask = chooser.mask;
            for (int32_t x = 0; x < width; ++x)
                d[x] = mask[x] == 0 ? s[x] : filter.rowBuffer[x];
        }
    }
}

void ColorBalanceFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    const uint8_t mode = SettingByte(kModeSetting);
    const uint8_t field = GetHost()->IsFieldRendering() ? 1 : 0;
    const float blue = ParamFloat(kBlueParam);
    const float green = ParamFloat(kGreenParam);
    const float red = ParamFloat(kRedParam);
    const float mix = ParamFloat(kMixParam);
    ColorBalanceRender(GetHost(), target, target, target, settings, mix, red, green, blue, mode, field);
}
