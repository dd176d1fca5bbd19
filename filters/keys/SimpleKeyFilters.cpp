/*
 * Runs the four one-colour keys over the target image. Each Render gets the target through one
 * helper and leaves at once when there is nothing to draw on, then reads its parameters and passes
 * the pixel work to a single row kernel, which is given no other image. The key colours travel as
 * raw parameter bits.
 */
#include "filters/keys/SimpleKeyFilters.h"

#include "filters/keys/KeyArithmetic.h"
#include "imaging/KeyMatteKernels.h"
#include "imaging/PixWorld.h"

namespace {
enum : uint32_t { kInvertKeySetting = 10000 };
enum : int32_t { kSimilarityParam = 58, kColorParam = 59, kBackgroundParam = 146 };

// Similarity runs 0..100; a damaged value is held there so the loops' conversions stay defined.
float Similarity(BaseFilter& filter)
{
    return ClampFloat(filter.ParamFloat(kSimilarityParam), 0.0f, 100.0f);
}

// Folds two cases, no target and a target without pixels, into null, so one test lets a Render
// dereference the result.
PixWorld* Target(BaseFilter& filter)
{
    PixWorld* target = filter.GetTargetWorld();
    return target != nullptr && target->HasPixels() ? target : nullptr;
}
}  // namespace

void RGBDifferenceKeyFilter::Render()
{
    PixWorld* target = Target(*this);
    if (target == nullptr)
        return;
    // Any nonzero byte inverts, not just 1.
    const bool invert = SettingByte(kInvertKeySetting) != 0;
    const float similarity = Similarity(*this);
    RGBDifferenceKeyRows(*target, ParamBits(kColorParam), similarity, invert);
}

void LumaKeyFilter::Render()
{
    PixWorld* target = Target(*this);
    if (target == nullptr)
        return;
    const bool invert = SettingByte(kInvertKeySetting) != 0;
    const float similarity = Similarity(*this);
    LumaKeyRows(*target, ParamBits(kColorParam), similarity, invert);
}

void LumaDarkerKeyFilter::Render()
{
    PixWorld* target = Target(*this);
    if (target == nullptr)
        return;
    const bool invert = SettingByte(kInvertKeySetting) != 0;
    LumaDarkerKeyRows(*target, ParamBits(kColorParam), invert);
}

void PremultAlphaKeyFilter::Render()
{
    PixWorld* target = Target(*this);
    if (target == nullptr)
        return;
    PremultAlphaKeyRows(*target, ParamBits(kBackgroundParam));
}
