/*
 * Turns the stored settings of two filters into a ParticleParams record and runs the particle
 * engine on their target image. Both renders follow one path: read the record, have ParticleImages
 * copy the target and load the shape, clear the target, then draw into it from the copy. The
 * advanced render also splits the copy by the pixel chooser before drawing, and afterwards applies
 * the blend mode and puts the left-out pixels back underneath. The copy must exist before the
 * clear, since it then holds the only picture the particles can be cut from.
 */
#include "particles/ParticleFilter.h"

#include "base/Host.h"
#include "imaging/CompositePixWorld.h"
#include "imaging/PixWorld.h"
#include "imaging/PixelChooser.h"
#include "particles/LoadAlphaMap.h"
#include "particles/ParticleMath.h"
#include "port/TryAllocate.h"

#include <algorithm>
#include <cmath>
#include <memory>

using namespace particle_math;

namespace {

// Shared by both filters' renders; a replacement stays in force until the setter is called again.
ParticleRenderer gRenderer = nullptr;

void CallRenderer(Host* host, PixWorld* source, PixWorld* destination, const ParticleParams* params)
{
    const bool pool = host->GetWorkerPool() != nullptr;
    if (gRenderer != nullptr)
        gRenderer(host, source, destination, params, pool, 0);
    else
        RenderParticles(host, source, destination, params, pool, 0);
}

enum : int32_t {
    kSeed = 190,
    kCount = 209,
    kScatter = 210,
    kSpeed = 211,
    kVariance = 212,
    kDirection = 213,
    kCenterX = 214,
    kCenterY = 215,
    kGravity = 216,
    kGravityDirection = 217,
    kGravityX = 218,
    kGravityY = 219,
    kSizeTweak = 220,
    kOpacity = 221,
    kXYRatio = 233,
    kRadius = 234,
    kPower = 235,
    kShapeFullAge = 280,
    kDensity = 281,
    kFrameSize = 282,
};

// Read through SettingByte, unlike the ids above, which go through ParamFloat. ResetParams in the
// header stores 10002 and 10003 as plain numbers, so a changed id must be changed there too.
enum : uint32_t {
    kParticlesX = 10002,
    kGravityType = 10003,
    kAlphaOnly = 10004,
    kKeepOriginal = 10005,
    kZOrder = 10006,
    kScatterWipe = 10007,
    kShape = 10008,
    kStopAtCenter = 10009,
    kVelocityType = 10010,
    kApplyMode = 10012,
};

// "Count" x 10 to the power "Particles X"; a stored power outside the menu's 0 to 3 is held to it.
int32_t ParticleCount(float count, uint8_t power)
{
    // The fraction is dropped before the scaling: 2.7 with power 3 gives 2000, not 2700.
    double n = std::trunc(double(count));
    for (int i = 0; i < (power > 3 ? 3 : power); ++i)
        n *= 10.0;
    return TruncToInt32(n);
}

// What both filters read alike.
void ReadCommon(BaseFilter& f, ParticleParams& p)
{
    p.seed = TruncToInt32(f.ParamFloat(kSeed));
    p.count = ParticleCount(f.ParamFloat(kCount), f.SettingByte(kParticlesX));
    p.xyRatio = float(std::trunc(double(f.ParamFloat(kXYRatio))));
    p.scatter = f.ParamFloat(kScatter) * 10.0f;
    p.opacity = f.ParamFloat(kOpacity);
    p.stopAtCenter = f.SettingByte(kStopAtCenter) != 0 ? 1 : 0;
    p.alphaOnly = f.SettingByte(kAlphaOnly) != 0 ? 1 : 0;
    p.keepSource = f.SettingByte(kKeepOriginal) != 0 ? 1 : 0;
    p.velocityType = f.SettingByte(kVelocityType);
    p.centerX = f.ParamFloat(kCenterX);
    p.centerY = f.ParamFloat(kCenterY);
    // A stored angle of 0 reaches the engine as 90; the advanced filter's gravity direction is
    // turned the same way.
    p.direction = f.ParamFloat(kDirection) + 90.0f;
    p.variance = f.ParamFloat(kVariance) * 0.1f;
    p.speed = f.ParamFloat(kSpeed);
    p.radius = f.ParamFloat(kRadius) * 0.01f;
    p.power = f.ParamFloat(kPower);
    p.reflectAtEdges = 0;
    p.useAlphaChannel = 1;
    p.invert = 0;
    p.shapeFit = 0;
    p.wipeSpan = 10000.0f;
}

// The target, a copy of it as the particles' source, and the shape, each allocated before the
// target is touched.
struct ParticleImages {
    PixWorld* target = nullptr;
    std::unique_ptr<PixWorld> copy;
    PixWorld shape;
    bool hasShape = false;

    // False means the render must stop, with the target's pixels still as they were. A missing
    // shape is no failure: hasShape stays false and the render goes on.
    bool Make(BaseFilter& f)
    {
        target = f.GetTargetWorld();
        if (target == nullptr || !target->HasPixels())
            return false;
        try {
            hasShape = LoadAlphaMap(&shape, f.SettingByte(kShape));
            copy.reset(new PixWorld(&target->bounds));
        } catch (...) {
            return false;
        }
        // The copy can come back without pixels even though nothing was thrown, so it is tested
        // before it is filled.
        if (!copy->HasPixels())
            return false;
        copy->CopyFrom(*target);
        return true;
    }
};

void ClearWorld(PixWorld& w)
{
    w.FillRect(w.bounds, 0);
}

}  // namespace

ParticleRenderer SetParticleRendererForTest(ParticleRenderer renderer)
{
    ParticleRenderer previous = gRenderer;
    gRenderer = renderer;
    return previous;
}

ParticleParams ParticleFilter::ReadParams()
{
    ParticleParams p;
    ReadCommon(*this, p);
    p.fullAge = ParamFloat(kShapeFullAge) * 10.0f;
    p.density = ParamFloat(kDensity) * 0.01f;
    // The tile and image sizes scale with it: held to its range (0 to 500 percent).
    const float frameSize = ParamFloat(kFrameSize);
    // The comparison is written so that a NaN fails it and becomes 0. A stored 250 gives 2.5, and
    // 600 is held to 5.
    p.frameSize = (frameSize >= 0.0f ? std::min(frameSize, 500.0f) : 0.0f) * 0.01f;
    // The small addition lifts a float just short of a whole number over it before truncation:
    // 2.9999995 counts as 3 and gives 2.
    p.sizeTweak = int16_t(TruncToInt32(double(ParamFloat(kSizeTweak)) + 0.000001) - 1);
    p.zOrder = SettingByte(kZOrder);
    p.gravityType = SettingByte(kGravityType);
    const uint8_t wipe = SettingByte(kScatterWipe);
    p.wipe = wipe > 0 ? 1 : 0;
    // These angles differ from the basic filter's for the same stored value: 1 is 270 here and 0
    // there. A value above 4 still turns the wipe on, at angle 0.
    switch (wipe) {
    case 1: p.wipeAngle = 270.0f; break;
    case 2: p.wipeAngle = 90.0f; break;
    case 3: p.wipeAngle = 0.0f; break;
    case 4: p.wipeAngle = 180.0f; break;
    default: p.wipeAngle = 0.0f; break;
    }
    p.gravityX = ParamFloat(kGravityX);
    p.gravityY = ParamFloat(kGravityY);
    p.gravity = ParamFloat(kGravity);
    p.gravityDirection = ParamFloat(kGravityDirection) + 90.0f;
    return p;
}

void ParticleFilter::Render()
{
    ParticleParams p = ReadParams();
    ParticleImages images;
    if (!images.Make(*this))
        return;
    PixWorld& copy = *images.copy;
    FilterGeneralSettings settings;
    GetGeneralSettings(&settings, &copy);
    PixelChooser chooser(GetHost()->IsFieldRendering(), settings, &copy);
    if (!chooser.ok) {
        GetHost()->ShowOutOfMemoryAlert();
        return;
    }
    // Only the local record is overridden; the stored opacity and scatter keep their values.
    if (chooser.criterion == 99) {
        p.opacity = 1.0f;
        p.scatter = 0.0f;
    }
    // The pixels the chooser leaves out go to the behind image and come back under the particles.
    PixWorld behind;
    if (!chooser.selectAll) {
        const int32_t width = copy.Width();
        const int32_t height = copy.Height();
        std::unique_ptr<uint8_t[]> bytes(TryNewArray<uint8_t>(size_t(width) * size_t(height)));
        if (!bytes) {
            GetHost()->ShowOutOfMemoryAlert();
            return;
        }
        for (int32_t row = 0; row < height; ++row) {
            uint8_t* out = bytes.get() + size_t(row) * size_t(width);
            if (chooser.soft) {
                chooser.RowWeights(int16_t(row));
                // Weights are wider than a byte, so they are capped before narrowing: 256 would
                // otherwise wrap to 0 and drop a fully chosen pixel.
                for (int32_t c = 0; c < width; ++c)
                    out[c] = chooser.weights[c] > 255 ? 255 : uint8_t(chooser.weights[c]);
            } else {
                chooser.RowMask(int16_t(row));
                for (int32_t c = 0; c < width; ++c)
                    out[c] = chooser.mask[c] != 0 ? 255 : 0;
            }
        }
        const AlphaBitmap map = {width, height, width, bytes.get()};
        // Still ahead of the clear, so a failure here leaves the target's picture in place.
        try {
            copy.MaskWithAlphaBitmap(&map, &behind);
        } catch (...) {
            GetHost()->ShowOutOfMemoryAlert();
            return;
        }
    }
    p.hasShape = images.hasShape ? 1 : 0;
    // The record only borrows the shape, which lives in this call's images and goes when the
    // render returns.
    p.shape = &images.shape;

    PixWorld& target = *images.target;
    ClearWorld(target);
    CallRenderer(GetHost(), &copy, &target, &p);
    const uint8_t applyMode = SettingByte(kApplyMode);
    // Mode 0 leaves the particles as drawn. Otherwise the copy, already masked by the chooser, is
    // blended with them before the left-out pixels return, so those take no part in the blend.
    if (applyMode != 0) {
        CompositeParams blend;
        blend.source = &copy;
        blend.destination = &target;
        blend.mode = applyMode;
        blend.mix = 256;
        blend.opacity = 256;
        blend.width = copy.Width();
        blend.useDestination = 1;
        CompositePixWorld(&blend);
    }
    if (behind.HasPixels()) {
        PixWorld view(target);
        view.CompositeBehind(&behind);
    }
}

// The fixed values are what the advanced filter would make of stored ones: density and frame size
// 100 give 1, full age 100 gives 1000, size tweak 2 gives 1 and gravity direction 0 gives 90.
ParticleParams BasicParticleFilter::ReadParams()
{
    ParticleParams p;
    ReadCommon(*this, p);
    p.gravity = 0.0f;
    p.gravityType = 1;
    p.gravityX = 0.5f;
    p.gravityY = 0.5f;
    p.gravityDirection = 90.0f;
    p.fullAge = 1000.0f;
    p.sizeTweak = 1;
    p.density = 1.0f;
    p.frameSize = 1.0f;
    p.zOrder = 2;
    const uint8_t wipe = SettingByte(kScatterWipe);
    p.wipe = wipe;
    // Quarter turns from the stored value: 1 to 4 give 0, 90, 180 and 270. A stored 0 gives -90,
    // alongside a wipe of 0.
    p.wipeAngle = (float(wipe) - 1.0f) * 90.0f;
    return p;
}

void BasicParticleFilter::Render()
{
    ParticleParams p = ReadParams();
    ParticleImages images;
    if (!images.Make(*this))
        return;
    p.hasShape = images.hasShape ? 1 : 0;
    p.shape = &images.shape;
    ClearWorld(*images.target);
    CallRenderer(GetHost(), images.copy.get(), images.target, &p);
}
