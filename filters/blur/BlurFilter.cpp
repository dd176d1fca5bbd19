// Basic Blur: a horizontal and a vertical box pass whose radii follow the image width, with the
// chooser's selection, the mix and the channel choice.
#include "filters/blur/BlurFilters.h"

#include "base/Host.h"
#include "filters/convolution/WorkImage.h"
#include "filters/pixel/PixelFilter.h"
#include "filters/pixel/RowCombiner.h"
#include "imaging/BoxBlur.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"

#include <cmath>
#include <memory>

namespace {

enum : uint32_t { kChannelsSetting = 10002 };
enum : int32_t { kHorizontalParam = 70, kVerticalParam = 201 };

// One box pass: whole pixels, or the radius rounded up with the fraction on the outer taps.
void HorizontalPass(PixWorld* destination, const PixWorld* source, int32_t amount)
{
    const int32_t r = amount >> 8, f = amount - r * 256;
    if (f == 0)
        BoxBlurRows(destination, source, r);
    else
        BoxBlurRowsWeighted(destination, source, r + 1, f);
}

void VerticalPass(const PixWorld* source, PixWorld* destination, int32_t amount)
{
    const int32_t r = amount >> 8, f = amount - r * 256;
    if (f == 0)
        BoxBlurColumns(source, destination, r);
    else
        BoxBlurColumnsWeighted(source, destination, r + 1, f);
}

}  // namespace

int32_t BlurFilter::BlurAmount(float value, int32_t width)
{
    const double amount = double(width) * double(value) * double(0.2f);
    // Negative values blur nothing; the largest kept far inside 24.8 fixed point.
    if (!(amount > 0.0))
        return 0;
    return amount < 8388607.0 ? int32_t(amount) : 8388607;
}

BasicBlurSettings BlurFilter::ReadSettings(int32_t width)
{
    BasicBlurSettings s;
    s.horizontalAmount = BlurAmount(ParamFloat(kHorizontalParam), width);
    s.verticalAmount = BlurAmount(ParamFloat(kVerticalParam), width);
    s.mix = ParamFloat(kMixParam);
    s.channels = SettingByte(kChannelsSetting);
    return s;
}

void BlurPixWorld(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                  int32_t horizontalAmount, int32_t verticalAmount, FilterGeneralSettings settings, float mix,
                  bool fieldRendering, uint8_t channels)
{
    // Both passes write every scratch pixel before it is read.
    WorkImage work(*source);
    if (!work.HasPixels())
        return;
    PixWorld& scratch = work.World();
    PixelChooser chooser(fieldRendering, settings, source);
    if (!chooser.ok)
        return;
    PixelFilter engine(source, destination, choiceImage, mix, kPixelModeBlur, &chooser, channels == 2, &scratch,
                       horizontalAmount, verticalAmount);
    if (!engine.ready)
        return;
    if (engine.blurAmountH == 0 && engine.blurAmountV == 0) {
        if (source->pixels != destination->pixels)
            source->CopyInto(*destination);
        return;
    }
    HorizontalPass(&scratch, source, engine.blurAmountH);
    VerticalPass(&scratch, destination, engine.blurAmountV);
    if (chooser.soft || mix > 0.0f)
        engine.RunRowOperationWithMix(host);
    else
        engine.RunRowOperation(host);
    if (channels != 0) {
        RowCombiner combiner(source, destination, choiceImage, 0);
        combiner.ApplyChannelOp(channels);
    }
}

void BlurFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    const float h = ParamFloat(kHorizontalParam), v = ParamFloat(kVerticalParam);
    if (!(h > 0.0f) && !(v > 0.0f))
        return;
    PixWorld view(*target);
    FilterGeneralSettings general;
    GetGeneralSettings(&general, target);
    const BasicBlurSettings s = ReadSettings(target->Width());
    // The unfiltered image is needed after the blur by the mix, the chooser or the channels.
    if (s.mix != 0.0f || general.criterion != 0 || s.channels != 0) {
        Rect bounds;
        target->GetBounds(&bounds);
        PixWorld copy(&bounds);
        if (!copy.HasPixels())
            return;
        copy.CopyFrom(*target);
        BlurPixWorld(GetHost(), &copy, &view, &view, s.horizontalAmount, s.verticalAmount, general, s.mix,
                     GetHost()->IsFieldRendering(), s.channels);
        return;
    }
    BlurPixWorld(GetHost(), &view, &view, &view, s.horizontalAmount, s.verticalAmount, general, s.mix,
                 GetHost()->IsFieldRendering(), s.channels);
}
