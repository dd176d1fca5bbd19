/*
 * Connects the wave render to the host's filter interface. Render copies the target's pixels, has
 * ReadParams turn the stored settings into pixel lengths and factors for the copy's size, and
 * renders from the copy back into the target. CreateWaveFilter applies the defaults only to a
 * filter that is not created from a stream.
 */
#include "effects/wave/WaveFilter.h"

#include "base/Host.h"
#include "effects/distortion/DistortionFilterGlue.h"
#include "effects/wave/WaveProcess.h"
#include "imaging/PixWorld.h"
#include "imaging/RowKernels.h"

#include <memory>
#include <new>

namespace {
// Keys of the values read with ParamFloat or ParamBits; the enum below holds those read with
// SettingByte.
enum : int32_t {
    kHeight = 81,
    kTransHeight = 82,
    kWaveWidth = 83,
    kAngle = 84,
    kSpeed = 85,
    kPhase = 86,
    kChaosBlend = 141,
    kChaos = 142,
    kDistortion = 200,
    kLevel = 236,
    kColour = 237,
    kLightWidth = 238,
    kFocus = 239,
    kLightAngle = 240,
    kElevation = 241,
    kPeakX = 243,
    kPeakY = 244,
    kDecayX = 245,
    kDecayY = 246,
    kDecay = 247,
};
enum : uint32_t { kWaveform = 10000, kPinMode = 10001, kIntensity = 10004, kApplyMode = 10006 };
}  // namespace

void WaveFilter::ResetParams()
{
    BaseFilter::ResetParams();
    mParams.Insert(kIntensity, 1);
    mParams.Insert(kPinMode, 1);
    mParams.Insert(kApplyMode, 8);
}

WaveParams WaveFilter::ReadParams(int32_t width, int32_t height)
{
    Host* host = GetHost();
    const float w = float(width);
    const float h = float(height);
    WaveParams p;
    p.pinMode = SettingByte(kPinMode);
    p.edgeFraction = 0.5f;
    p.waveform = SettingByte(kWaveform);
    p.phase = WavePhase(ParamFloat(kPhase), ParamFloat(kSpeed), host->GetCurrentFrame(), host->GetFrameRate());
    p.chaos = ParamFloat(kChaos) * 0.1f;
    p.chaosBlend = ParamFloat(kChaosBlend) * 0.01f;
    p.intensity = SettingByte(kIntensity);
    // Both wave heights scale with the image width too, so equal settings give equal pixel lengths
    // in either direction: 0.05 at width 640 is 32 pixels.
    p.waveWidth = ParamFloat(kWaveWidth) * w;
    p.height = ParamFloat(kHeight) * w;
    p.transHeight = ParamFloat(kTransHeight) * w;
    p.angle = ParamFloat(kAngle);
    p.distortion = ParamFloat(kDistortion) * 0.01f;
    p.lightCentreOffset = 0.0f;
    p.level = LightLevel(ParamFloat(kLevel));
    // Forces the top byte to 0xFF, whatever the stored colour has there.
    p.colour = ParamBits(kColour) | 0xFF000000u;
    p.lightFlatWidth = 0.0f;
    p.focus = ParamFloat(kFocus);
    p.lightFallingWidth = p.lightRisingWidth = ParamFloat(kLightWidth);
    p.lightAngle = ParamFloat(kLightAngle);
    p.elevation = ParamFloat(kElevation);
    p.applyMode = uint8_t(ClampBlendMode(SettingByte(kApplyMode)));
    p.shadowGain = 200.0f;
    p.shadowDimming = 40.0f;
    p.peakX = ParamFloat(kPeakX) * w;
    p.peakY = ParamFloat(kPeakY) * h;
    p.decayX = ParamFloat(kDecayX) * w;
    p.decayY = ParamFloat(kDecayY) * h;
    // A stored 100 becomes exactly 1.0, the value at which FixedWaveSupport turns decay off.
    p.decay = float(double(ParamFloat(kDecay)) * 0.01);
    // 256 is the full mix, so the light pass depends on the level alone.
    p.mix = 256;
    return p;
}

void WaveFilter::Render()
{
    PixWorld* target = GetTargetWorld();
    if (target == nullptr || !target->HasPixels())
        return;
    Rect bounds;
    target->GetBounds(&bounds);
    // Output pixels read displaced source positions, so rendering in place would pick up pixels
    // already overwritten. If the copy has no pixels, the target is left unchanged.
    std::unique_ptr<PixWorld> copy(new PixWorld(&bounds));
    if (!copy->HasPixels())
        return;
    copy->CopyFrom(*target);
    WaveParams params = ReadParams(copy->Width(), copy->Height());
    RenderWaveFilter(GetHost(), copy.get(), target, &params, GetHost()->GetRenderQuality(), 0);
}

BaseFilter* CreateWaveFilter(Host* host, Stream* stream, BaseTrack* owner)
{
    WaveFilter* filter = new (std::nothrow) WaveFilter(host, stream, owner);
    if (filter != nullptr && stream == nullptr)
        filter->ResetParams();
    return filter;
}
