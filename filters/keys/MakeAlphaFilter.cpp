/*
 * Replaces a frame's alpha with a channel taken from an image, within the area a pixel chooser
 * selects, and then softens it if asked. Render limits the parameters and calls MakeAlphaRender,
 * which sets up the chooser, the row filter and the combiner, and runs the rows. ProcessRow makes
 * the new pixels; SelectRow and MixRow join rowBuffer with the source by the chooser's mask or
 * weights. The filter borrows the chooser and the combiner, so both must live through the run.
 */
#include "filters/keys/MakeAlphaFilter.h"

#include "base/Host.h"
#include "filters/keys/KeyArithmetic.h"
#include "filters/keys/KeyRenderCalls.h"
#include "filters/pixel/RowCombiner.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"

namespace {
enum : uint32_t { kAlphaFromSetting = 10002, kInputAlphaSetting = 10003 };
enum : int32_t {
    kInputBlackParam = 135,
    kInputWhiteParam = 136,
    kGammaParam = 137,
    kOutputBlackParam = 138,
    kOutputWhiteParam = 139,
    kPostBlurParam = 179,
};

// Levels are held to the byte range, and NaN becomes 0.
float Level(BaseFilter& filter, int32_t code)
{
    return ClampFloat(filter.ParamFloat(code), 0.0f, 255.0f);
}
}  // namespace

// Outside the chosen area, Track keeps each pixel's own alpha, On puts 255 there, and any other
// mode puts 0.
MakeAlphaFilterRender::MakeAlphaFilterRender(PixWorld* source, PixWorld* destination, PixWorld* choice, float mix,
                                             PixelChooser* chooserIn, PixWorld* alphaSourceIn, uint8_t mode)
    : PixelFilter(source, destination, choice, mix, kPixelModeMakeAlpha, chooserIn, 0),
      alphaSource(alphaSourceIn),
      inputAlphaMode(mode),
      overrideAlpha(mode != kInputAlphaTrack),
      overrideValue(mode == kInputAlphaOn ? 255 : 0)
{
}

void MakeAlphaFilterRender::ProcessRow(const uint32_t* s, uint32_t* out, int32_t row)
{
    // Needs the combiner attached, as MakeAlphaRender does before the run. Only entry 3 of the
    // channel rows and sources is used: the colours come from s, the alpha from the same row of
    // alphaSource.
    uint8_t* channel = combiner->channelRows[3];
    combiner->ExtractChannelRow(channel, alphaSource->PixelRow(row), combiner->channelSources[3]);
    for (int32_t j = 0; j < width; ++j)
        out[j] = (s[j] & 0x00FFFFFFu) | uint32_t(channel[j]) << 24;
}

void MakeAlphaFilterRender::SelectRow(const uint32_t* s, uint32_t* d)
{
    const uint8_t* mask = chooser->mask;
    const uint32_t outside = uint32_t(overrideValue) << 24;
    for (int32_t j = 0; j < width; ++j) {
        // Any non-zero mask value counts as fully chosen; partial coverage is MixRow's work.
        if (mask[j] != 0)
            d[j] = rowBuffer[j];
        else
            d[j] = overrideAlpha ? (s[j] & 0x00FFFFFFu) | outside : s[j];
    }
}

void MakeAlphaFilterRender::MixRow(const uint32_t* s, uint32_t* d)
{
    const int32_t* weights = chooser->weights;
    for (int32_t j = 0; j < width; ++j) {
        const int32_t w = weights[j];
        const uint32_t p = s[j];
        // Weights run on a scale of 256, and a full one takes the finished pixel as it is, with no
        // rounding.
        if (w >= 256) {
            d[j] = rowBuffer[j];
            continue;
        }
        const uint32_t a0 = overrideAlpha ? overrideValue : PixelAlpha(p);
        // Handling zero and negative weights here, and 256 and above earlier, keeps both factors
        // of the blend positive, so the unsigned casts cannot wrap.
        if (w <= 0) {
            d[j] = (p & 0x00FFFFFFu) | a0 << 24;
            continue;
        }
        // Only alpha is blended; the colour stays the source's. Weight 64 with a0 255 and a new
        // alpha of 0 gives 192 x 255 / 256, truncated to 191.
        const uint32_t a = (uint32_t(256 - w) * a0 + uint32_t(w) * PixelAlpha(rowBuffer[j])) >> 8;
        d[j] = (p & 0x00FFFFFFu) | a << 24;
    }
}

void MakeAlphaRender(Host* host, PixWorld* source, PixWorld* alphaSource, uint8_t inputAlphaMode,
                     PixWorld* destination, PixWorld* choiceImage, FilterGeneralSettings settings, float mix,
                     float inputBlack, float inputWhite, float gamma, float outputBlack, float outputWhite,
                     uint8_t alphaFrom, uint8_t fieldRendering)
{
    PixelChooser chooser(fieldRendering != 0, settings, choiceImage);
    if (!chooser.ok)
        return;
    MakeAlphaFilterRender filter(source, destination, choiceImage, mix, &chooser, alphaSource, inputAlphaMode);
    if (!filter.ready)
        return;
    // All four channels are given the same selector, though ProcessRow extracts only the fourth.
    RowCombiner combiner(source, destination, alphaFrom, alphaFrom, alphaFrom, alphaFrom, kPixelModeMakeAlpha);
    if (!combiner.ready)
        return;
    // The combiner and the levels map must be in place before either run starts.
    filter.combiner = &combiner;
    filter.BuildLevelsMap(inputBlack, inputWhite, gamma, outputBlack, outputWhite);
    // Soft edges or a mix need weights; otherwise the plain run is enough.
    if (chooser.soft || mix > 0)
        filter.RunRowOperationWithMix(host);
    else
        filter.RunRowOperation(host);
    // The combiner is a local destroyed before the filter, so the pointer is dropped while it is
    // still valid.
    filter.combiner = nullptr;
}

void MakeAlphaFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    const float postBlur = ClampFloat(ParamFloat(kPostBlurParam), 0.0f, 100.0f);
    const uint8_t inputAlpha = SettingByte(kInputAlphaSetting);
    const uint8_t alphaFrom = SettingByte(kAlphaFromSetting);
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    const uint8_t field = GetHost()->IsFieldRendering() ? 1 : 0;
    const float outputWhite = Level(*this, kOutputWhiteParam);
    const float outputBlack = Level(*this, kOutputBlackParam);
    // The parameter is in hundredths: 220 gives an exponent base of about 2.2. The negated test
    // below also catches NaN, which becomes 0.1.
    float gamma = float(double(ParamFloat(kGammaParam)) * double(0.01f));
    // Below 10 the exponent 1 / g would grow without bound; above 500 is no value of the slider.
    if (!(gamma > 0.1f))
        gamma = 0.1f;
    if (gamma > 5.0f)
        gamma = 5.0f;
    const float inputWhite = Level(*this, kInputWhiteParam);
    const float inputBlack = Level(*this, kInputBlackParam);
    // The target serves as source, alpha source, destination and choice image, so the frame is
    // changed in place. With the mix at 0, only a soft chooser leads to the weighted run.
    MakeAlphaRender(GetHost(), target, target, inputAlpha, target, target, settings, 0.0f, inputBlack, inputWhite,
                    gamma, outputBlack, outputWhite, alphaFrom, field);
    if (postBlur != 0.0f) {
        // Width 1920 with Post Blur 5 gives 480, or 1.875 pixels.
        const int16_t w = int16_t(target->bounds.right - target->bounds.left);
        // In 1/256 pixel, both radii from the width.
        const int32_t radius = TruncSaturated(double(w) * double(postBlur) * double(0.05f));
        GetKeyRenderCalls().matteEdge(*target, radius, radius, false);
    }
}
