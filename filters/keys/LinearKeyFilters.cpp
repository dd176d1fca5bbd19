/*
 * Turns the parameters and settings of the three linear keys into arguments for the key routines
 * and runs the steps around them. Each Render first fills a Common through ReadCommon, then reads
 * its own values once and wraps the routine call in a lambda. RunLinearKey calls that lambda
 * between taking the copy and finishing the matte, so the order of steps is kept in one place. The
 * lambdas capture locals by reference, which holds because RunLinearKey calls them before Render
 * returns.
 */
#include "filters/keys/LinearKeyFilters.h"

#include "base/Host.h"
#include "filters/keys/KeyArithmetic.h"
#include "filters/keys/KeyRenderCalls.h"
#include "imaging/PixWorld.h"

#include <memory>

namespace {

enum : int32_t {
    kColorParam = 59,
    kRedWeightParam = 174,
    kGreenWeightParam = 175,
    kBlueWeightParam = 176,
    kSimilarityParam = 177,
    kSoftnessParam = 178,
    kPostBlurParam = 179,
    kLeftParam = 180,
    kTopParam = 181,
    kRightParam = 182,
    kBottomParam = 183,
    kGelColorParam = 184,
    kThresholdParam = 185,
    kKeepColorParam = 186,
    kKeepSimilarityParam = 187,
};

enum : uint32_t { kSetting0 = 10000, kSetting1 = 10001, kSetting2 = 10002, kSetting3 = 10003, kSetting4 = 10004,
                  kSetting5 = 10005 };

const uint8_t kKeepColourOutput = 1;

// What every linear key reads besides its own parameters.
struct Common {
    PixWorld* target;
    float left, top, right, bottom;  // pixels
    float postBlur;
};

// On false only the target field has been set, the rest of c being uninitialised, so a caller must
// return at once.
bool ReadCommon(BaseFilter& filter, Common* c)
{
    c->target = filter.GetTargetWorld();
    if (c->target == nullptr || !c->target->HasPixels())
        return false;
    const float w = float(int16_t(c->target->bounds.right - c->target->bounds.left));
    const float h = float(int16_t(c->target->bounds.bottom - c->target->bounds.top));
    // The region's insets are fractions of the frame (0 to 1): held there, the oval's set-up works
    // on edges inside the frame.
    c->left = ClampFloat(filter.ParamFloat(kLeftParam), 0.0f, 1.0f) * w;
    c->top = ClampFloat(filter.ParamFloat(kTopParam), 0.0f, 1.0f) * h;
    // Right and Bottom count inward from the far edges: in a frame 200 wide, Right 0.25 gives 150.
    // Insets that cross, such as Left 0.75 with Right 0.5, give left 150 and right 100, which the
    // region walk treats as an empty span.
    c->right = (1.0f - ClampFloat(filter.ParamFloat(kRightParam), 0.0f, 1.0f)) * w;
    c->bottom = (1.0f - ClampFloat(filter.ParamFloat(kBottomParam), 0.0f, 1.0f)) * h;
    // NaN becomes 0 here, which RunLinearKey takes as no blur.
    c->postBlur = ClampFloat(filter.ParamFloat(kPostBlurParam), 0.0f, 100.0f);
    return true;
}

// The copy, the key routine from the copy into the target, the post blur, then the finishing
// steps. An empty frame has no copy: nothing changes. A key that could not run (its alert shown)
// leaves the frame as it was: nothing after it may change it either.
template <class Key>
void RunLinearKey(BaseFilter& filter, const Common& c, bool invert, bool gel, uint32_t gelColour, Key key)
{
    PixWorld* target = c.target;
    // The key routine reads this copy while it writes the target, so the two must be separate;
    // equal bounds keep their rows matched.
    std::unique_ptr<PixWorld> scratch(new PixWorld(&target->bounds));
    if (!scratch->HasPixels())
        return;
    scratch->CopyFrom(*target);
    if (!key(filter.GetHost(), scratch.get(), target))
        return;
    if (c.postBlur != 0.0f) {
        // Width 720 with Post Blur 10 gives 720 x 10 x 0.05 = 360, about 1.4 pixels. At most 32767
        // x 100 x 0.05 can result, well inside 32 bits.
        const int16_t w = int16_t(target->bounds.right - target->bounds.left);
        // In 1/256 pixel; both radii from the width.
        const int32_t radius = TruncSaturated(double(w) * double(c.postBlur) * double(0.05f));
        GetKeyRenderCalls().matteEdge(*target, radius, radius, false);
    }
    // Inversion follows the blur, so it is the softened matte that is inverted.
    if (invert)
        target->InvertAlpha();
    if (gel)
        target->FillColor(gelColour);
}

}  // namespace

void LinearColorKeyFilter::Render()
{
    Common c;
    if (!ReadCommon(*this, &c))
        return;
    const uint8_t output = SettingByte(kSetting2);
    const bool keepColour = output == kKeepColourOutput;
    // Keep Color overrides Invert Key: with output 1 neither the inversion nor the gel fill runs.
    const bool invert = SettingByte(kSetting0) != 0 && !keepColour;
    const bool gel = output >= 2;
    uint8_t outputStep = kOutputKeepColour;
    // The two finishing steps combine as bits: output 2 with Invert Key set gives 1 | 4 = 5,
    // output 0 without it gives 0. The code only informs the key routine; RunLinearKey itself does
    // the steps from invert and gel.
    if (!keepColour)
        outputStep = uint8_t((invert ? kOutputInvert : 0) | (gel ? kOutputGel : 0));
    const uint8_t match = SettingByte(kSetting1);
    const uint8_t region = SettingByte(kSetting3);
    // The setting and the routine's flag have opposite senses: setting 0 (Transparent) passes 1,
    // and any other value passes 0.
    const uint8_t transparent = SettingByte(kSetting4) == 0 ? 1 : 0;
    const float similarity = ParamFloat(kSimilarityParam), softness = ParamFloat(kSoftnessParam);
    const float red = ParamFloat(kRedWeightParam), green = ParamFloat(kGreenWeightParam);
    const float blue = ParamFloat(kBlueWeightParam);
    const uint32_t key = ParamBits(kColorParam), gelColour = ParamBits(kGelColorParam);
    RunLinearKey(*this, c, invert, gel, gelColour, [&](Host* host, PixWorld* source, PixWorld* destination) {
        return GetKeyRenderCalls().linearColorKey(host, source, destination, similarity, red, green, blue, softness, key,
                                           c.left, c.top, c.right, c.bottom, region, transparent, outputStep, match);
    });
}

void LinearLumaKeyFilter::Render()
{
    Common c;
    if (!ReadCommon(*this, &c))
        return;
    const bool invert = SettingByte(kSetting0) != 0;
    const bool gel = SettingByte(kSetting5) != 0;
    // Key From is stored before Key Type, but the routine takes the type first. Both are bytes, so
    // the compiler would not notice a swap.
    const uint8_t keyFrom = SettingByte(kSetting1), keyType = SettingByte(kSetting2);
    const uint8_t region = SettingByte(kSetting3);
    const uint8_t transparent = SettingByte(kSetting4) == 0 ? 1 : 0;
    const float threshold = ParamFloat(kThresholdParam), similarity = ParamFloat(kSimilarityParam);
    const float softness = ParamFloat(kSoftnessParam);
    const uint32_t gelColour = ParamBits(kGelColorParam);
    RunLinearKey(*this, c, invert, gel, gelColour, [&](Host* host, PixWorld* source, PixWorld* destination) {
        return GetKeyRenderCalls().linearLumaKey(host, source, destination, threshold, similarity, softness, keyType, keyFrom,
                                          c.left, c.top, c.right, c.bottom, region, transparent);
    });
}

void TwoWayKeyFilter::Render()
{
    Common c;
    if (!ReadCommon(*this, &c))
        return;
    // This filter's setting numbers differ from the other two: invert is the second setting, not
    // the first, and elsewhere the sixth, not the fifth.
    const bool invert = SettingByte(kSetting1) != 0;
    const uint8_t region = SettingByte(kSetting3);
    const uint8_t transparent = SettingByte(kSetting5) == 0 ? 1 : 0;
    const float similarity = ParamFloat(kSimilarityParam), keepSimilarity = ParamFloat(kKeepSimilarityParam);
    const float softness = ParamFloat(kSoftnessParam);
    const uint32_t key = ParamBits(kColorParam), keep = ParamBits(kKeepColorParam);
    // No gel step exists here, so the colour 0 is never used.
    RunLinearKey(*this, c, invert, false, 0, [&](Host* host, PixWorld* source, PixWorld* destination) {
        return GetKeyRenderCalls().twoWayKey(host, source, destination, similarity, keepSimilarity, softness, key, keep,
                                      c.left, c.top, c.right, c.bottom, region, transparent);
    });
}
