/*
 * Remaps tones by building a 256-entry table from the five level parameters and running it over
 * the target. LevelsFilter::Render gathers settings and parameters and calls LevelsRender, which
 * hands RunChannelsKernel two callbacks: one fills table0 through BuildLevelsMap, the other starts
 * the lookup for colour or for alpha. The table depends on the parameters alone, not on the
 * pixels.
 */
#include "filters/color/LevelsFilter.h"

#include "filters/color/ChannelsKernel.h"
#include "base/Host.h"
#include "imaging/PixWorld.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

enum : uint32_t { kChannelsSetting = 10002 };
enum : int32_t {
    kInputBlackParam = 127,
    kInputWhiteParam = 128,
    kGammaParam = 129,
    kOutputBlackParam = 130,
    kOutputWhiteParam = 131,
};

// Toward zero; a damaged value beyond 32 bits saturates instead of being undefined.
int32_t Truncated(float v)
{
    if (!(v == v))
        return 0;
    // As a float this constant is 2^31, so the test catches the first value that no longer fits.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(v);
}

}  // namespace

void PixelFilter::BuildLevelsMap(float inputBlack, float inputWhite, float gamma, float outputBlack,
                                 float outputWhite)
{
    const float outRange = outputWhite - outputBlack;
    const float inRange = inputWhite - inputBlack;
    const uint8_t black = uint8_t(Truncated(outputBlack));
    if (outRange == 0.0f) {
        for (int32_t i = 0; i < 256; ++i)
            table0[i] = black;
        return;
    }
    const uint8_t white = uint8_t(Truncated(outputWhite));
    const int32_t lowEnd = Truncated(inputBlack), highEnd = Truncated(inputWhite);
    const double exponent = 1.0 / double(gamma);
    for (int32_t i = 0; i < 256; ++i) {
        // The low end is tested first, so when input black reaches or passes input white the table
        // becomes a hard step: black up to lowEnd, white above it. The division by inRange is then
        // never reached, so a range of 0 does no harm.
        if (i <= lowEnd) {
            table0[i] = black;
        } else if (i >= highEnd) {
            table0[i] = white;
        } else {
            const float x = (float(i) - inputBlack) / inRange;
            // With input and output 0 to 255 and gamma 2, level 64 gives x = 0.251, its square
            // root 0.501, v = 127.75 and, after rounding, 128.
            const float v = float(double(outputBlack) + double(outRange) * std::pow(double(x), exponent));
            const float w = v + 0.5f;
            table0[i] = uint8_t(!(w > 0.0f) ? 0 : (w >= 255.0f ? 255 : int32_t(w)));
        }
    }
}

void LevelsRender(Host* host, PixWorld* source, PixWorld* destination, PixWorld* choiceImage,
                  FilterGeneralSettings settings, float mix, float inputBlack, float inputWhite, float gamma,
                  float outputBlack, float outputWhite, uint8_t channels, uint8_t fieldRendering)
{
    // The -1 stands where Tint and Tritone pass their input channel; Levels has none.
    RunChannelsKernel(
        host, source, destination, choiceImage, settings, mix, kPixelModeLevels, channels, fieldRendering, -1,
        [&](PixelFilter& f) { f.BuildLevelsMap(inputBlack, inputWhite, gamma, outputBlack, outputWhite); },
        [&](PixelFilter& f) {
            if (channels == kChannelsAlpha)
                f.RunAlphaLookup(host);
            else
                f.RunLookup(host);
        });
}

void LevelsFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    const uint8_t channels = SettingByte(kChannelsSetting);
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    std::unique_ptr<PixWorld> copy;
    PixWorld* source = target;
    // A partial choice needs the untouched pixels as a separate source, because the target is
    // overwritten; RGB and Alpha run in place.
    if (channels != kChannelsRGB && channels != kChannelsAlpha) {
        copy.reset(new PixWorld(&target->bounds));
        copy->CopyFrom(*target);
        source = copy.get();
    }
    const uint8_t field = GetHost()->IsFieldRendering() ? 1 : 0;
    const float outputWhite = ParamFloat(kOutputWhiteParam);
    const float outputBlack = ParamFloat(kOutputBlackParam);
    const float gamma = ParamFloat(kGammaParam) * 0.01f;
    const float inputWhite = ParamFloat(kInputWhiteParam);
    const float inputBlack = ParamFloat(kInputBlackParam);
    const float mix = ParamFloat(kMixParam);
    LevelsRender(GetHost(), source, target, target, settings, mix, inputBlack, inputWhite, gamma, outputBlack,
                 outputWhite, channels, field);
}
