// Unsharp Mask: an UnSharpMask of a copy of the target into the target, then the channel choice
// and a uniform mix with the unsharpened image.
#include "filters/blur/BlurFilters.h"

#include "base/Host.h"
#include "filters/convolution/UnSharpMask.h"
#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/RowCombiner.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"

#include <algorithm>

namespace {

enum : uint32_t { kChannelsSetting = 10002 };
enum : int32_t { kRadiusParam = 230, kAmountParam = 231, kThresholdParam = 232 };

}  // namespace

// Brings the parameters into the integer ranges handed to the engine; the clamps keep out-of-range
// values from reaching it.
UnsharpMaskSettings UnsharpMaskFilter::ReadSettings(int32_t width)
{
    UnsharpMaskSettings s;
    s.radius = BlurSigma(ParamFloat(kRadiusParam), 0.125f, width);
    const int32_t threshold = std::min(std::max(RoundHalfAway(ParamFloat(kThresholdParam)), 0), 255);
    // The engine is given the distance from 255: a threshold of 10 becomes 245, and 0 becomes 255.
    s.thresholdComplement = 255 - threshold;
    // Percent to a weight out of 256: 50 gives 128, 100 gives 256, and 150 would give 384 but
    // stops at 256.
    s.amount = std::min(std::max(RoundHalfAway(ParamFloat(kAmountParam) * 2.56f), 0), 256);
    s.mix = ParamFloat(kMixParam);
    s.channels = SettingByte(kChannelsSetting);
    return s;
}

void UnsharpMaskFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    Rect bounds;
    target->GetBounds(&bounds);
    PixWorld copy(&bounds);
    if (!copy.HasPixels())
        return;
    // The engine reads this copy while it writes the target, and the channel step and the mix need
    // the unsharpened pixels again afterwards.
    copy.CopyFrom(*target);
    Host* host = GetHost();
    const UnsharpMaskSettings s = ReadSettings(copy.Width());
    FilterGeneralSettings general;
    GetGeneralSettings(&general, target);
    PixelChooser chooser(false, general, &copy);
    if (!chooser.ok)
        return;
    Rect area{0, 0, 0, 0};
    chooser.AffectedBounds(&area);
    PixelChooser* choosers[1] = {&chooser};
    // One radius serves both axes. The chooser goes into the engine itself, which is why the
    // closing mix takes only an amount and no chooser.
    UnSharpMask engine(host, &copy, target, s.radius, s.radius, host->IsFieldRendering(), area,
                       s.thresholdComplement, s.amount, 2, choosers, 1);
    // Leaving here skips Apply, the channel step and the mix alike.
    if (!engine.ready || chooser.criterion == 99)
        return;
    engine.Apply();
    if (s.channels != 0) {
        RowCombiner combiner(&copy, target, &copy, 0);
        combiner.ApplyChannelOp(s.channels);
    }
    chooser.MixPixWorldsByAmount(copy, *target, MixWeight(s.mix));
}
