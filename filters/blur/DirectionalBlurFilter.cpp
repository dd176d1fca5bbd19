// Directional Blur: a DirectionalBlur of a copy of the target into the target, then the channel
// choice and the chooser's selection with the mix.
#include "filters/blur/BlurFilters.h"

#include "base/Host.h"
#include "filters/convolution/DirectionalBlur.h"
#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/RowCombiner.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"

#include <algorithm>

namespace {

enum : uint32_t { kChannelsSetting = 10002, kDisplaceSetting = 10003, kApplyModeSetting = 10005 };
enum : int32_t {
    kAmountParam = 225,
    kDirectionParam = 226,
    kSpreadParam = 227,
    kApplyMixParam = 228,
    kMultiVisionParam = 229,
};

}  // namespace

DirectionalBlurSettings DirectionalBlurFilter::ReadSettings(int32_t width, uint8_t renderQuality)
{
    DirectionalBlurSettings s;
    s.sigma = BlurSigma(ParamFloat(kAmountParam), 0.25f, width);
    s.angle = ParamFloat(kDirectionParam);
    // Rounded first, then held to 0 .. 100, so the spacing below cannot fall under 1.
    const int32_t m = std::min(std::max(RoundHalfAway(ParamFloat(kMultiVisionParam)), 0), 100);
    const float g = s.sigma * 0.025f;
    // The spacing grows with both the strength and m: m = 50 and sigma = 10 give 12.5, cut to 12,
    // plus 1 = 13. The 1 keeps it above zero when either is 0.
    int32_t spacing = int32_t(float(m) * g) + 1;
    // Outside best quality at least every other tap is left out.
    if (renderQuality != 2)
        spacing = std::max(spacing, int32_t(2));
    s.echoSpacing = float(spacing);
    s.displace = mParams.Find(kDisplaceSetting) != 0;
    s.spread = ParamFloat(kSpreadParam) * 0.01f;
    s.applyMix = MixWeight(ParamFloat(kApplyMixParam));
    s.applyMode = SettingByte(kApplyModeSetting);
    s.mix = ParamFloat(kMixParam);
    s.channels = SettingByte(kChannelsSetting);
    return s;
}

void DirectionalBlurFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    Rect bounds;
    target->GetBounds(&bounds);
    // The engine reads this copy while the target is written, and the channel choice and the mix
    // at the end need it unblurred. If it cannot be had, the target stays as it was.
    PixWorld copy(&bounds);
    if (!copy.HasPixels())
        return;
    copy.CopyFrom(*target);
    Host* host = GetHost();
    const DirectionalBlurSettings s = ReadSettings(copy.Width(), host->GetRenderQuality());
    FilterGeneralSettings general;
    GetGeneralSettings(&general, target);
    // Built over the unblurred copy, since the target changes before the chooser is used for the
    // mix.
    PixelChooser chooser(false, general, &copy);
    if (!chooser.ok)
        return;
    Rect area{0, 0, 0, 0};
    chooser.AffectedBounds(&area);
    // These cases end with the unblurred image. BlurSigma also gives 0 for a negative amount.
    if (chooser.criterion == 99 || s.mix == 100.0f || s.sigma == 0.0f) {
        copy.CopyInto(*target);
        return;
    }
    DirectionalBlur engine(host, &copy, target, s.sigma, s.angle, s.spread, host->IsFieldRendering(), s.applyMode,
                           s.applyMix, s.displace, area, s.echoSpacing, true);
    // When the engine is not ready the target gets the original back, and the steps below combine
    // two equal images.
    if (engine.ready)
        engine.Apply();
    else
        copy.CopyInto(*target);
    if (s.channels != 0) {
        RowCombiner combiner(&copy, target, &copy, 0);
        combiner.ApplyChannelOp(s.channels);
    }
    // Comes last, so that the selection and the mix act on the result of the channel choice.
    chooser.MixPixWorldsWithAmount(copy, *target, MixWeight(s.mix));
}
