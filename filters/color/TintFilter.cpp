/*
 * Recolours an image by turning one input level into a position on a colour ramp and looking up
 * red, green and blue there. Both Render methods go through RenderToneFilter, which reads the
 * common settings, prepares the source and calls back a lambda that reads the filter's own
 * parameters. TintRender and TritoneRender then give RunChannelsKernel one callback that fills
 * table0, table1 and table2 and one that runs the lookup. The tables must be filled before the
 * lookup, and they differ only in how the ramp is computed.
 */
#include "filters/color/TintFilter.h"

#include "filters/color/ChannelsKernel.h"
#include "filters/color/TritoneFilter.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"

#include <cmath>
#include <memory>

using namespace tone_filters;

namespace {

enum : uint8_t { kBackAndForth = 0, kJump = 1 };

// Channel c (0 red, 1 green, 2 blue) of a colour value.
int32_t Channel(uint32_t colour, int c)
{
    // The shift is 16, 8 or 0 for c = 0, 1 or 2, so 0x00112233 gives 0x11, 0x22 and 0x33.
    return int32_t((colour >> (16 - 8 * c)) & 255u);
}

uint8_t* Table(PixelFilter& f, int c)
{
    return c == 0 ? f.table0 : (c == 1 ? f.table1 : f.table2);
}

// The position on the ramp: p = trunc(e x L), a damaged loop count kept to 32 bits.
int32_t RampStep(int32_t e, float loops)
{
    const double p = double(e) * double(loops);
    // Written as a negated range test so that a NaN fails it too and gives 0; converting such a
    // value to an integer would be undefined.
    if (!(p > -2147483648.0 && p < 2147483648.0))
        return 0;
    return int32_t(p);
}

// Toward zero, a damaged value kept to a byte.
uint8_t TruncatedLevel(double v)
{
    if (!(v > -2147483648.0 && v < 2147483648.0))
        return 0;
    // The step through int32_t keeps the conversion defined for values outside 0 to 255, of which
    // the low byte remains.
    return uint8_t(int32_t(v));
}

// Reads what both filters read and calls the kernel through `render` with the source to use.
template <class Render>
void RenderToneFilter(BaseFilter& filter, Render render)
{
    PixWorld* target = filter.GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    const uint8_t colorLoop = filter.SettingByte(kColorLoopSetting);
    const uint8_t channels = filter.SettingByte(kChannelsSetting);
    FilterGeneralSettings settings;
    filter.GetGeneralSettings(&settings, target);
    const uint8_t input = filter.SettingByte(kInputSetting);
    std::unique_ptr<PixWorld> copy;
    PixWorld* source = target;
    // The copy belongs to this function, so the source pointer handed to render is valid only
    // until render returns.
    if (channels != kChannelsRGB) {
        copy.reset(new PixWorld(&target->bounds));
        copy->CopyFrom(*target);
        source = copy.get();
    }
    const uint8_t field = filter.GetHost()->IsFieldRendering() ? 1 : 0;
    render(source, target, settings, colorLoop, input, channels, field);
}

}  // namespace

void PixelFilter::BuildTintMaps(const uint32_t* black, const uint32_t* white, float loops, uint8_t colorLoop)
{
    for (int32_t e = 0; e < 256; ++e) {
        const int32_t p = RampStep(e, loops);
        int32_t t;
        if (colorLoop == kBackAndForth) {
            // The mask gives a period of 512 and also keeps a negative p in range: -1 becomes 511.
            const int32_t q = int32_t(uint32_t(p) & 511u);
            // The second half runs backwards, so 256 gives 255 and 511 gives 0. With 2 loops,
            // input 200 has p = 400 and t = 111; in the Jump mode it would be 400 - 256 = 144.
            t = q < 256 ? q : 511 - q;
        } else {
            t = int32_t(uint32_t(p) & 255u);
        }
        for (int c = 0; c < 3; ++c) {
            const int32_t b = Channel(*black, c), w = Channel(*white, c);
            // The difference is signed, so the ramp may fall as well as rise, and the result stays
            // between b and w. From 0 to 255, t = 128 gives 32640 >> 8 = 127.
            Table(*this, c)[e] = uint8_t(b + (((w - b) * t) >> 8));
        }
    }
}

void PixelFilter::BuildTritoneMaps(const uint32_t* black, const uint32_t* middle, const uint32_t* white,
                                   float midpoint, float loops, uint8_t colorLoop)
{
    // The floor of 0.1 keeps the division by mid below away from 0; a NaN midpoint takes the same
    // value.
    const float mid = midpoint <= 0.1f || !(midpoint == midpoint) ? 0.1f : midpoint;
    const float upper = 256.0f - mid;
    for (int32_t e = 0; e < 256; ++e) {
        // Unlike the Tint ramp, the position keeps its fraction, so the blend between the colours
        // is not limited to whole steps.
        const float y = float(e) * loops;
        float x;
        if (colorLoop == kBackAndForth) {
            const float r = std::fmod(y, 512.0f);
            // Folding at 512 lets x reach 256 itself, where the colour is exactly White for a
            // midpoint below 256.
            x = r < 256.0f ? r : 512.0f - r;
        } else {
            x = std::fmod(y, 256.0f);
        }
        for (int c = 0; c < 3; ++c) {
            const double k = Channel(*black, c), m = Channel(*middle, c), w = Channel(*white, c);
            double v;
            // Two straight segments meet at mid, where both give the Middle colour. With mid 128,
            // x = 192 lies halfway up the second one, so middle 100 and white 200 give 150. A
            // midpoint of 256 or more never leaves the first segment, so upper is not divided by
            // when it is 0.
            if (x <= mid)
                v = (k * (double(mid) - double(x)) + m * double(x)) / double(mid);
            else
                v = (m * (double(upper) - (double(x) - double(mid))) + w * (double(x) - double(mid))) / double(upper);
            Table(*this, c)[e] = TruncatedLevel(v);
        }
    }
}

void TintRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                FilterGeneralSettings settings, float mix, uint32_t black, uint32_t white, float loops,
                uint8_t colorLoop, uint8_t inputChannel, uint8_t channels, uint8_t fieldRendering)
{
    RunChannelsKernel(
        host, source, destination, choiceImage, settings, mix, kPixelModeTint, channels, fieldRendering, inputChannel,
        [&](PixelFilter& f) { f.BuildTintMaps(&black, &white, loops, colorLoop); },
        [&](PixelFilter& f) { f.RunToneLookup(host); });
}

void TritoneRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                   FilterGeneralSettings settings, float mix, uint32_t black, uint32_t middle, uint32_t white,
                   float midpoint, float loops, uint8_t colorLoop, uint8_t inputChannel, uint8_t channels,
                   uint8_t fieldRendering)
{
    RunChannelsKernel(
        host, source, destination, choiceImage, settings, mix, kPixelModeTritone, channels, fieldRendering,
        inputChannel, [&](PixelFilter& f) { f.BuildTritoneMaps(&black, &middle, &white, midpoint, loops, colorLoop); },
        [&](PixelFilter& f) { f.RunToneLookup(host); });
}

void TintFilter::Render()
{
    RenderToneFilter(*this, [this](PixWorld* source, PixWorld* target, const FilterGeneralSettings& settings,
                                   uint8_t colorLoop, uint8_t input, uint8_t channels, uint8_t field) {
        // A parameter value of 10 runs through the ramp once.
        const float loops = ParamFloat(kLoopsParam) * 0.1f;
        const uint32_t white = ParamBits(kWhiteParam);
        const uint32_t black = ParamBits(kBlackParam);
        const float mix = ParamFloat(kMixParam);
        TintRender(GetHost(), source, target, target, settings, mix, black, white, loops, colorLoop, input, channels,
                   field);
    });
}

void TritoneFilter::Render()
{
    RenderToneFilter(*this, [this](PixWorld* source, PixWorld* target, const FilterGeneralSettings& settings,
                                   uint8_t colorLoop, uint8_t input, uint8_t channels, uint8_t field) {
        const uint32_t black = ParamBits(kBlackParam);
        const uint32_t middle = ParamBits(kMiddleParam);
        const uint32_t white = ParamBits(kWhiteParam);
        const float midpoint = ParamFloat(kMidpointParam);
        const float mix = ParamFloat(kMixParam);
        const float loops = ParamFloat(kLoopsParam) * 0.1f;
        TritoneRender(GetHost(), source, target, target, settings, mix, black, middle, white, midpoint, loops,
                      colorLoop, input, channels, field);
    });
}
