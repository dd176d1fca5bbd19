/*
 * Connects the ripple render to the host's filter interface. For each frame Render reads the
 * parameters into a fresh RippleParams, copies the target's image and has RenderRippleFilter draw
 * from that copy back into the target. ReadParams does the unit conversions, so the render
 * receives factors and fractions instead of raw dial values. CreateRippleFilter builds the filter
 * and gives it defaults when there is no stream.
 */
#include "effects/ripple/RippleFilter.h"

#include "base/Host.h"
#include "effects/distortion/DistortionFilterGlue.h"
#include "effects/ripple/RenderRippleFilter.h"
#include "imaging/PixWorld.h"
#include "imaging/RowKernels.h"

#include <memory>
#include <new>

namespace {
enum : int32_t {
    kHeight = 71,
    kAngularHeight = 72,
    kWaveWidth = 73,
    kRadius = 74,
    kSpeed = 75,
    kStretch = 76,
    kAngle = 77,
    kPhase = 78,
    kCenterX = 79,
    kCenterY = 80,
    kChaos = 140,
    kChaosBlend = 141,
    kInsideRadius = 198,
    kFalloff = 199,
    kDistortion = 200,
    kLevel = 236,
    kColour = 237,
    kLightWidth = 238,
    kFocus = 239,
    kLightAngle = 240,
    kElevation = 241,
};
enum : uint32_t {
    kWaveform = 10000,
    kPinMode = 10001,
    kOption = 10002,
    kTwirl = 10003,
    kIntensity = 10004,
    kApplyMode = 10006,
};
}  // namespace

void RippleFilter::ResetParams()
{
    // The base reset comes first so that the three values below are not overwritten by it.
    BaseFilter::ResetParams();
    mParams.Insert(kIntensity, 1);
    mParams.Insert(kPinMode, 1);
    mParams.Insert(kApplyMode, 8);
}

RippleParams RippleFilter::ReadParams()
{
    Host* host = GetHost();
    RippleParams p;
    p.mix = 256;
    p.height = ParamFloat(kHeight);
    p.angularHeight = ParamFloat(kAngularHeight);
    p.waveWidth = ParamFloat(kWaveWidth);
    p.insideRadius = ParamFloat(kInsideRadius);
    p.radius = ParamFloat(kRadius);
    p.stretch = StretchFactor(ParamFloat(kStretch));
    p.angle = ParamFloat(kAngle);
    const float phaseDial = ParamFloat(kPhase);
    p.waveform = SettingByte(kWaveform);
    p.twirl = SettingByte(kTwirl);
    p.centerX = ParamFloat(kCenterX);
    p.centerY = ParamFloat(kCenterY);
    // The dials are scaled down here: a distortion or falloff of 50 reaches the render as 0.5, a
    // chaos of 50 as 5.
    p.chaos = ParamFloat(kChaos) * 0.1f;
    p.distortion = ParamFloat(kDistortion) * 0.01f;
    p.chaosBlend = ParamFloat(kChaosBlend) * 0.01f;
    p.intensity = SettingByte(kIntensity);
    p.falloff = ParamFloat(kFalloff) * 0.01f;
    // The phase depends on the current frame and the frame rate as well as the dial, so the record
    // is valid for one frame only.
    p.phase = WavePhase(phaseDial, ParamFloat(kSpeed), host->GetCurrentFrame(), host->GetFrameRate());
    p.lightPhaseOffset = -90.0f;
    p.lightLevel = LightLevel(ParamFloat(kLevel));
    // The top byte is forced on, so 0x00336699 becomes 0xFF336699.
    p.lightColor = ParamBits(kColour) | 0xFF000000u;
    p.lightOffset = 0.0f;
    // One parameter sets both flanks of the light, which makes them equally wide.
    p.lightWidth = p.lightWidth2 = ParamFloat(kLightWidth);
    p.applyMode = uint8_t(ClampBlendMode(SettingByte(kApplyMode)));
    p.lightAngle = ParamFloat(kLightAngle);
    p.lightElevation = ParamFloat(kElevation);
    p.lightFocus = ParamFloat(kFocus);
    p.lightConstant1 = 200.0f;
    p.lightConstant2 = 40.0f;
    p.edgeFraction = 0.5f;
    p.reserved = 0;
    p.pinMode = SettingByte(kPinMode);
    p.option10002 = SettingByte(kOption);
    return p;
}

void RippleFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    RippleParams params = ReadParams();
    Rect bounds;
    target->GetBounds(&bounds);
    // The render reads source pixels at displaced positions while it writes the target, so the
    // source must be a separate image.
    std::unique_ptr<PixWorld> copy(new PixWorld(&bounds));
    // Without pixels for the copy the target keeps its unrippled image.
    if (!copy->HasPixels())
        return;
    copy->CopyFrom(*target);
    Host* host = GetHost();
    const uint8_t field = host->IsFieldRendering() ? 1 : 0;
    RenderRippleFilter(host, copy.get(), target, &params, uint8_t(host->GetRenderQuality() & 0xFF), field);
}

BaseFilter* CreateRippleFilter(Host* host, Stream* stream, BaseTrack* owner)
{
    RippleFilter* filter = new (std::nothrow) RippleFilter(host, stream, owner);
    // Defaults are set only when no stream was given. A failed allocation skips this and returns
    // null.
    if (filter != nullptr && stream == nullptr)
        filter->ResetParams();
    return filter;
}
