// Gaussian Blur: a SpreadBlur of a copy of the target into the target, then the channel choice and
// the chooser's selection with the mix.
#include "filters/blur/BlurFilters.h"

#include "base/Host.h"
#include "filters/convolution/SpreadBlur.h"
#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/RowCombiner.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"

#include <algorithm>

namespace {

// These ids sit apart from the parameters below: settings are read as single bytes through
// SettingByte, parameters as floats through ParamFloat.
enum : uint32_t { kChannelsSetting = 10002, kQualitySetting = 10004, kApplyModeSetting = 10005 };
enum : int32_t {
    kHorizontalParam = 223,
    kVerticalParam = 224,
    kSpreadParam = 227,
    kApplyMixParam = 228,
};

// Percent steps of the kernel's weight levels by effective quality: Low 50, Medium 28, High 14.
const int32_t kLevelSteps[10] = {50, 28, 20, 14, 10, 7, 5, 4, 3, 2};

}  // namespace

// Both sigmas are derived from the width, the vertical one too, so equal parameters give equal
// sigmas whatever the height of the image.
GaussianBlurSettings GaussianBlurFilter::ReadSettings(int32_t width, uint8_t renderQuality)
{
    GaussianBlurSettings s;
    s.sigmaH = BlurSigma(ParamFloat(kHorizontalParam), 0.25f, width);
    s.sigmaV = BlurSigma(ParamFloat(kVerticalParam), 0.25f, width);
    s.spread = ParamFloat(kSpreadParam) * 0.01f;
    s.applyMix = MixWeight(ParamFloat(kApplyMixParam));
    s.applyMode = SettingByte(kApplyModeSetting);
    s.mix = ParamFloat(kMixParam);
    s.channels = SettingByte(kChannelsSetting);
    // A stored quality beyond the menu's three items counts as High.
    uint8_t quality = std::min<uint8_t>(SettingByte(kQualitySetting), 2);
    // High survives only at render quality 2; at other render qualities it is lowered to Medium.
    if (renderQuality != 2 && quality > 1)
        quality = 1;
    // High reads entry 3, because entry 2 holds 20. A stored 7 becomes 2, then 3 and a step of 14
    // at render quality 2; otherwise it becomes 1 and a step of 28.
    if (quality == 2)
        quality = 3;
    s.levelStep = kLevelSteps[quality];
    return s;
}

void GaussianBlurFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    Rect bounds;
    target->GetBounds(&bounds);
    PixWorld copy(&bounds);
    if (!copy.HasPixels())
        return;
    // Taken before the engine writes to the target: the copy is the blur's source, the chooser's
    // image and what the final mix brings back.
    copy.CopyFrom(*target);
    Host* host = GetHost();
    const GaussianBlurSettings s = ReadSettings(copy.Width(), host->GetRenderQuality());
    FilterGeneralSettings general;
    GetGeneralSettings(&general, target);
    PixelChooser chooser(false, general, &copy);
    if (!chooser.ok)
        return;
    Rect area{0, 0, 0, 0};
    chooser.AffectedBounds(&area);
    // With criterion 99, a full mix or no blur on either axis the unfiltered image is the result,
    // so the engine is never built.
    if (chooser.criterion == 99 || s.mix == 100.0f || (s.sigmaV == 0.0f && s.sigmaH == 0.0f)) {
        copy.CopyInto(*target);
        return;
    }
    SpreadBlur engine(host, &copy, target, s.sigmaH, s.sigmaV, s.levelStep, host->IsFieldRendering(), area,
                      s.applyMode, s.applyMix, s.spread, true);
    if (!engine.ready)
        return;
    engine.Apply();
    // The channel choice comes before the mix, so that the mix weighs the finished channels
    // against the copy.
    if (s.channels != 0) {
        RowCombiner combiner(&copy, target, &copy, 0);
        combiner.ApplyChannelOp(s.channels);
    }
    chooser.MixPixWorldsWithAmount(copy, *target, MixWeight(s.mix));
}
