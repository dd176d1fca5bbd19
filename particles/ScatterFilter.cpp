/*
 * Scatters the target image in place, then blends and masks the result against an unscattered
 * copy. The copy and the chooser are made first, since the shifter overwrites the pixels they are
 * needed for. The shifted target then goes through the optional blend, and the chooser mixes last,
 * so it limits the blended picture and not only the shifted one.
 */
#include "particles/ScatterFilter.h"

#include "base/Host.h"
#include "imaging/CompositePixWorld.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "particles/ParticleMath.h"
#include "particles/PixelShifter.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace particle_math;

namespace {

enum : int32_t { kSeed = 190, kDirection = 213, kCenterX = 214, kCenterY = 215, kVariance = 222 };
enum : uint32_t { kStyle = 10002, kApplyMode = 10003 };

// A centre far outside the image stays on its side instead of wrapping round in 16 bits.
int16_t CentreCoordinate(double v)
{
    // The range tests are negated so that a NaN, which fails every comparison, leaves by the first
    // return and never reaches the cast.
    const double t = std::trunc(v);
    if (!(t > -32768.0))
        return -32768;
    if (!(t < 32767.0))
        return 32767;
    return int16_t(t);
}

}  // namespace

void ScatterFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, target);
    const double variance = double(ParamFloat(kVariance)) * 0.01;
    // Degrees to radians after two quarter turns: a direction of 0 gives pi.
    const double angle = (double(ParamFloat(kDirection)) + 90.0) * 6.28318530718 * (1.0 / 360.0) + 1.570796326795;
    // Vertical comes first in a Point: a centre Y of 0.5 on 480 rows gives 240.
    const Point centre = {CentreCoordinate(double(ParamFloat(kCenterY)) * double(target->Height())),
                          CentreCoordinate(double(ParamFloat(kCenterX)) * double(target->Width()))};
    const uint8_t style = SettingByte(kStyle);
    const int32_t seed = TruncToInt32(ParamFloat(kSeed));

    // The unscattered copy and the chooser over it, both had before the target changes.
    std::unique_ptr<PixWorld> copy;
    // Declared after the copy whose raw pointer it is given, so it is destroyed before it.
    std::unique_ptr<PixelChooser> chooser;
    try {
        copy.reset(new PixWorld(&target->bounds));
        if (!copy->HasPixels())
            return;
        copy->CopyFrom(*target);
        chooser.reset(new PixelChooser(GetHost()->IsFieldRendering(), settings, copy.get()));
    } catch (...) {
        GetHost()->ShowOutOfMemoryAlert();
        return;
    }
    if (!chooser->ok) {
        GetHost()->ShowOutOfMemoryAlert();
        return;
    }

    PixelShifter shifter(GetHost(), target->bounds);
    shifter.Shift(*target, 1.0, variance, angle, centre, style, seed);

    const uint8_t applyMode = SettingByte(kApplyMode);
    // Mode 0 leaves the shifted pixels as they are.
    if (applyMode != 0) {
        CompositeParams blend;
        blend.source = copy.get();
        blend.destination = target;
        blend.mode = applyMode;
        blend.mix = 256;
        blend.opacity = 256;
        blend.width = copy->Width();
        blend.useDestination = 1;
        CompositePixWorld(&blend);
    }
    chooser->MixPixWorlds(*copy, *target);
}
