/*
 * Maps levels through one 256-entry table that joins contrast and brightness. Render reads the
 * settings and decides whether an unfiltered copy is needed, then BrightContrastRender hands
 * RunChannelsKernel two callbacks, one to fill the table and one to run the plain driver. The
 * kernel calls the fill first, and the second only when no weights are needed.
 */
#include "filters/color/BrightContrastFilter.h"

#include "filters/color/ChannelsKernel.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"

#include <memory>

namespace {
enum : uint32_t { kChannelsSetting = 10002 };
enum : int32_t { kBrightnessParam = 117, kContrastParam = 118 };
}

void PixelFilter::BuildBrightContrastMap(float brightness, float contrast)
{
    // The formula below would divide by zero at 100, so full contrast is a hard step: 127 gives 0
    // and 128 gives 255.
    if (contrast == 100.0f) {
        for (int32_t j = 0; j < 256; ++j)
            table0[j] = j < 128 ? 0 : 255;
        return;
    }
    const double b = brightness, c = contrast;
    // Brightness 0 gives a factor of 1, 50 gives 151/51 or about 2.96, and -100 gives 1/201.
    const double bf = (101.0 + b) / (101.0 - b);
    const double cf = c > 0.0 ? 100.0 / (100.0 - c) : (100.0 + c) * double(0.01f);
    for (int32_t j = 0; j < 256; ++j) {
        // Contrast 50 and brightness 0 double the distance from 128: level 100 becomes 72 and 160
        // becomes 192. The 0.5 makes the later truncation round.
        const double w = (128.0 + double(j - 128) * cf) * bf + 0.5;
        // The negated test also sends a result that is not a number to 0, before the integer
        // conversion.
        table0[j] = uint8_t(!(w > 0.0) ? 0 : (w >= 255.0 ? 255 : int32_t(w)));
    }
}

void BrightContrastRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                          FilterGeneralSettings settings, float mix, float brightness, float contrast,
                          uint8_t channels, uint8_t fieldRendering)
{
    // The -1 selects the plain engine, without a tone input.
    RunChannelsKernel(
        host, source, destination, choiceImage, settings, mix, kPixelModeBrightContrast, channels, fieldRendering, -1,
        [&](PixelFilter& f) { f.BuildBrightContrastMap(brightness, contrast); },
        [&](PixelFilter& f) {
            if (channels == kChannelsAlpha)
                f.RunAlphaLookup(host);
            else
                f.RunLookup(host);
        });
}

void BrightContrastFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    const uint8_t channels = SettingByte(kChannelsSetting);
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    const float mix = ParamFloat(kMixParam);
    const float brightness = ParamFloat(kBrightnessParam);
    float contrast = ParamFloat(kContrastParam);
    if (contrast == 0.0f)
        contrast = 0.01f;
    // A partial choice needs the unfiltered pixels to restore from.
    std::unique_ptr<PixWorld> copy;
    // RGB and alpha-only runs work in place; for the other choices the combiner reads this source
    // after the target has been overwritten.
    PixWorld* source = target;
    if (channels != kChannelsRGB && channels != kChannelsAlpha) {
        copy.reset(new PixWorld(&target->bounds));
        copy->CopyFrom(*target);
        source = copy.get();
    }
    const uint8_t field = GetHost()->IsFieldRendering() ? 1 : 0;
    BrightContrastRender(GetHost(), source, target, target, settings, mix, brightness, contrast, channels, field);
}
