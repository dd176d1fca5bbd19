/*
 * Corrects the target in place with up to two kernels run one after the other. The target is
 * source, destination and choice image of both calls, so the tone stage reads what the hue and
 * saturation stage wrote, and swapping them would change the result. Mix is handed to each stage
 * separately.
 */
#include "filters/color/MultiColorCorrectionFilter.h"

#include "filters/color/ApplyToneCurve.h"
#include "filters/color/HSLRender.h"
#include "base/Host.h"

namespace {
enum : int32_t {
    kBrightnessParam = 117,
    kContrastParam = 118,
    kOutputBlackParam = 130,
    kOutputWhiteParam = 131,
    kHueParam = 132,
    kSaturationParam = 133,
};
}

void MultiColorCorrectionFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    const float mix = ParamFloat(kMixParam);
    const float brightness = ParamFloat(kBrightnessParam);
    const float contrast = ParamFloat(kContrastParam);
    const float hue = ParamFloat(kHueParam);
    const float saturation = ParamFloat(kSaturationParam);
    const float outputBlack = ParamFloat(kOutputBlackParam);
    const float outputWhite = ParamFloat(kOutputWhiteParam);
    const uint8_t field = GetHost()->IsFieldRendering() ? 1 : 0;
    if (hue != 0.0f || saturation != 0.0f)
        HSLRender(GetHost(), target, target, target, settings, mix, hue, saturation, 0.0f, field);
    // Output white is neutral at 255, not 0, so it has a test of its own kind here.
    if (brightness != 0.0f || contrast != 0.0f || outputBlack != 0.0f || outputWhite != 255.0f)
        ApplyToneCurve(GetHost(), target, target, target, settings, mix, brightness, contrast, outputBlack,
                       outputWhite, field);
}
