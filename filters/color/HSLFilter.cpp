/*
 * Reads hue, saturation, lightness and mix and passes them unscaled to HSLRender, with the target
 * as source, destination and choice image. A target without pixels ends the call before any
 * parameter is read.
 */
#include "filters/color/HSLFilter.h"

#include "filters/color/HSLRender.h"
#include "base/Host.h"

namespace {
enum : int32_t { kHueParam = 132, kSaturationParam = 133, kLightnessParam = 134 };
}

void HSLFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    const uint8_t field = GetHost()->IsFieldRendering() ? 1 : 0;
    const float lightness = ParamFloat(kLightnessParam);
    const float saturation = ParamFloat(kSaturationParam);
    const float hue = ParamFloat(kHueParam);
    const float mix = ParamFloat(kMixParam);
    HSLRender(GetHost(), target, target, target, settings, mix, hue, saturation, lightness, field);
}
