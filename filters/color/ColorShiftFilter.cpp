/*
 * Rebuilds the channels of the chosen pixels from channel sources of the same pixel. Render reads
 * the four source settings and runs ColorShiftRender in place on the target. There a chooser, an
 * engine and a row combiner are built in turn, and the first that fails ends the call before a
 * driver has run.
 */
#include "filters/color/ColorShiftFilter.h"

#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/RowCombiner.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"

namespace {
enum : uint32_t { kRedFrom = 10002, kGreenFrom = 10003, kBlueFrom = 10004, kAlphaFrom = 10005 };
}

void ColorShiftRender(Host* host, PixWorld* source, PixWorld* destination, FilterGeneralSettings settings, float mix,
                      uint8_t redFrom, uint8_t greenFrom, uint8_t blueFrom, uint8_t alphaFrom, uint8_t fieldRendering)
{
    PixelChooser chooser(fieldRendering != 0, settings, source);
    if (!chooser.ok)
        return;
    PixelFilter filter(source, destination, source, mix, kPixelModeShiftChannels, &chooser, 0);
    if (!filter.ready)
        return;
    RowCombiner combiner(source, destination, redFrom, greenFrom, blueFrom, alphaFrom, kPixelModeShiftChannels);
    if (!combiner.ready)
        return;
    // The engine borrows the combiner, a local of this call, so it must be attached before a
    // driver starts and is not to be used after the return.
    filter.combiner = &combiner;
    // Per-pixel weights are needed only for a soft choice or a mix above 0.
    if (chooser.soft || mix > 0)
        filter.RunRowOperationWithMix(host);
    else
        filter.RunRowOperation(host);
}

void ColorShiftFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    // The values go on as stored, without a range check here.
    const uint8_t red = SettingByte(kRedFrom), green = SettingByte(kGreenFrom), blue = SettingByte(kBlueFrom),
                  alpha = SettingByte(kAlphaFrom);
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    const uint8_t field = GetHost()->IsFieldRendering() ? 1 : 0;
    const float mix = ParamFloat(kMixParam);
    ColorShiftRender(GetHost(), target, target, settings, mix, red, green, blue, alpha, field);
}
