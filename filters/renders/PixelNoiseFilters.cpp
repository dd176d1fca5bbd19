/*
 * Adds colour, ink or alpha noise to the target in place. Each filter's Render fills a
 * PixelNoiseSettings with its own controls, RenderNoise adds the shared strength and seed, and
 * PixelNoiseRender does the work: it makes the chooser, sizes the field, and calls the Make and
 * Apply functions that belong to the settings' kind. Controls are mostly clamped or converted
 * before they reach the generators.
 */
#include "filters/renders/PixelNoiseFilters.h"

#include "base/Host.h"
#include "filters/keys/FrameScale.h"
#include "filters/keys/KeyArithmetic.h"
#include "imaging/NoiseField.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"


namespace {

enum : int32_t {
    kPixelPercentParam = 188,
    kNoiseParam = 189,
    kSeedParam = 190,
    kRedNoiseParam = 191,
    kGreenNoiseParam = 192,
    kBlueNoiseParam = 193,
    kInkColorParam = 194,
    kMinOpacityParam = 195,
    kMaxOpacityParam = 196,
    kOffsetParam = 197,
};
// Setting 10003 serves two filters: the RGB one reads it as an on/off link, the ink one as its
// menu mode.
enum : uint32_t { kActionSetting = 10002, kLinkOrModeSetting = 10003, kClipSetting = 10004 };

const int32_t kLargestField = 32767;
const uint8_t kLastInkMode = 13;  // Subtract, the last item of the menu

float Percent(BaseFilter& filter, int32_t code)
{
    return ClampFloat(filter.ParamFloat(code), 0.0f, 100.0f);
}

// Reads what all four read and renders.
void RenderNoise(BaseFilter& filter, PixelNoiseSettings s)
{
    PixWorld* target = filter.GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    FilterGeneralSettings settings;
    filter.GetGeneralSettings(&settings, target);
    // Percent becomes a fraction from 0 to 1: 25 gives 0.25. s is this function's own copy, so the
    // caller's settings stay unchanged.
    s.strength = float(double(Percent(filter, kPixelPercentParam)) * 0.01);
    s.seed = TruncSaturated(filter.ParamFloat(kSeedParam));
    PixelNoiseRender(filter.GetHost(), target, settings, s);
}

}  // namespace

void PixelNoiseRender(Host* host, PixWorld* target, FilterGeneralSettings settings, const PixelNoiseSettings& n)
{
    if (target == nullptr || !target->HasPixels())
        return;
    // The generators read each pixel before they write it (the ink one from a copy of the row),
    // and the chooser's weights are all worked out when the field is made: the target is their
    // unfiltered source.
    PixWorld* source = target;
    PixelChooser chooser(host->IsFieldRendering(), settings, source);
    if (!chooser.ok)
        return;
    // The Make calls below take height before width, the reverse of NoiseFieldSize. Both are
    // int32_t, so a swap would compile unnoticed.
    int32_t fieldWidth, fieldHeight;
    NoiseFieldSize(host, target->Width(), target->Height(), &fieldWidth, &fieldHeight);
    // The chooser and this array are declared before the field and so are destroyed after it.
    PixelChooser* choosers[1] = {&chooser};
    NoiseField field;
    switch (n.kind) {
    case NoiseKind::Colour:
        MakeColorNoiseField(&field, source, target, n.strength, n.amountRed, n.amountGreen, n.amountBlue, n.linked,
                            n.clip, n.seed, fieldHeight, fieldWidth, choosers, 1);
        break;
    case NoiseKind::Ink:
        MakeInkNoiseField(&field, source, target, n.strength, n.ink, n.minOpacity, n.maxOpacity, n.inkMode, n.seed,
                          fieldHeight, fieldWidth, choosers, 1);
        break;
    case NoiseKind::Alpha:
        MakeAlphaNoiseField(&field, source, target, n.strength, n.amount, n.offset, n.action, n.seed, fieldHeight,
                            fieldWidth, choosers, 1);
        break;
    }
    // Checked before any Apply call. Up to here a failure shows the user an alert, unlike a failed
    // chooser, which returns silently.
    if (!field.ok) {
        host->ShowOutOfMemoryAlert();
        return;
    }
    // Must match the switch above: a new kind needs a case in both, as neither has a default.
    switch (n.kind) {
    case NoiseKind::Colour:
        ApplyColorNoise(&field, host);
        break;
    case NoiseKind::Ink:
        ApplyInkNoise(&field, host);
        break;
    case NoiseKind::Alpha:
        ApplyAlphaNoise(&field, host);
        break;
    }
}

void NoiseFieldSize(Host* host, int32_t targetWidth, int32_t targetHeight, int32_t* fieldWidth, int32_t* fieldHeight)
{
    float scale = FrameScale(host);
    // At full size or larger (or with a frame image of no width): the target's own size.
    if (!(scale > 0.0f) || scale >= 1.0f)
        scale = 1.0f;
    // The field grows as the frame shrinks: 960 at scale 0.5 gives 1920, and at 0.01 it stops at
    // 32767. It is never smaller than the target, so a target of 40000 keeps 40000, and the s < n
    // test also catches a large n that lost units when converted to float.
    const auto size = [scale](int32_t n) {
        const int32_t s = TruncSaturated(double(float(n) / scale));
        return s < n ? n : (s > kLargestField ? (n > kLargestField ? n : kLargestField) : s);
    };
    *fieldWidth = size(targetWidth);
    *fieldHeight = size(targetHeight);
}

int32_t InkOpacity(float percent)
{
    // The fraction is dropped before scaling, so 50.9 counts as 50 and gives 128, not 130. The
    // result runs from 0 to 256.
    const int32_t whole = TruncSaturated(ClampFloat(percent, 0.0f, 100.0f));
    return TruncSaturated(double(whole) * 2.56);
}

void LumaPixelNoiseFilter::Render()
{
    PixelNoiseSettings s;
    s.kind = NoiseKind::Colour;
    // Equal amounts with linked fixed to true; the RGB filter uses the same noise kind with
    // separate amounts and an optional link.
    s.amountRed = s.amountGreen = s.amountBlue = Percent(*this, kNoiseParam);
    s.linked = true;
    s.clip = SettingByte(kClipSetting) != 0;
    RenderNoise(*this, s);
}

void RGBPixelNoiseFilter::Render()
{
    PixelNoiseSettings s;
    s.kind = NoiseKind::Colour;
    s.amountRed = Percent(*this, kRedNoiseParam);
    s.amountGreen = Percent(*this, kGreenNoiseParam);
    s.amountBlue = Percent(*this, kBlueNoiseParam);
    s.linked = SettingByte(kLinkOrModeSetting) != 0;
    s.clip = SettingByte(kClipSetting) != 0;
    RenderNoise(*this, s);
}

void InkPixelNoiseFilter::Render()
{
    PixelNoiseSettings s;
    s.kind = NoiseKind::Ink;
    s.ink = ParamBits(kInkColorParam);
    s.minOpacity = InkOpacity(ParamFloat(kMinOpacityParam));
    s.maxOpacity = InkOpacity(ParamFloat(kMaxOpacityParam));
    const uint8_t mode = SettingByte(kLinkOrModeSetting);
    // A stored mode beyond the menu falls back to item 0.
    s.inkMode = mode <= kLastInkMode ? mode : 0;
    RenderNoise(*this, s);
}

void AlphaPixelNoiseFilter::Render()
{
    PixelNoiseSettings s;
    s.kind = NoiseKind::Alpha;
    s.amount = Percent(*this, kNoiseParam);
    // Unlike the percentages, the offset may be negative, down to a full byte range either way.
    s.offset = ClampFloat(ParamFloat(kOffsetParam), -255.0f, 255.0f);
    s.action = SettingByte(kActionSetting);
    RenderNoise(*this, s);
}
