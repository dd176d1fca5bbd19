/*
 * Turns a shape's parameters into one or two sphere passes. Draw brings both images to one size,
 * renders into a temporary image as large as the world and leaves the placing to
 * DVE::PutRenderedImage. RenderSides converts the parameters once and runs RenderSphereSide for
 * the inside first, so that the outside lands on top of it. RenderSphereSide derives radius,
 * camera distance and angular extent, builds a SphereSupport from them, and runs its geometry step
 * before the resample step that reads the mesh.
 */
#include "mapping/SphereRenderer.h"

#include "base/Host.h"
#include "effects/shared/FixedPoint.h"
#include "engine/EaseBlendParam.h"
#include "filters/ScaledResample.h"
#include "imaging/FixedMath.h"
#include "imaging/NudgePixWorld.h"
#include "imaging/SampledPixWorld.h"
#include "imaging/SineTable.h"
#include "imaging/WorkerPool.h"
#include "mapping/SphereSupport.h"
#include "shapes/DVE.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const float kPi = 3.14159265358979f;

void Clear(PixWorld* image)
{
    image->FillRect(image->bounds, 0);
}

// Halves away from zero.
float RoundHalfAway(float v)
{
    // Rounding the magnitude and putting the sign back treats both signs alike: -2.5 becomes
    // -floor(3.0) = -3, where floor(v + 0.5) alone would give -2.
    return v < 0.0f ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f);
}

}  // namespace

SphereRenderer::SphereRenderer(Host* host, KeyFrame* keyframe, const Matrix4& transform, const IdRegistry* registry,
                               PixWorld& target)
    : BaseShapeRenderer(host, keyframe, transform, registry, target)
{
}

SphereRenderer::~SphereRenderer() = default;

void SphereRenderer::Draw(PixWorld& outside, bool outsideSeeThrough, uint8_t outsideOrientation, PixWorld& inside,
                          bool insideSeeThrough, uint8_t insideOrientation, PixWorld* mask)
{
    outsideImage = outside;
    insideImage = inside;
    flags[0] = outsideSeeThrough ? 1 : 0;
    flags[1] = insideSeeThrough ? 1 : 0;
    flags[2] = outsideOrientation;
    flags[3] = insideOrientation;
    Host* host = GetHost();

    std::unique_ptr<PixWorld> scaled;
    // RenderSphereSide makes the radius grow with the source's height, so an inside image half as
    // tall would give a sphere half as large as the outside's.
    if (sides == kBothSides &&
        (inside.Width() != outside.Width() || inside.Height() != outside.Height())) {
        Rect bounds;
        outside.GetBounds(&bounds);
        scaled.reset(new PixWorld(&bounds));
        if (!scaled->HasPixels() || !inside.HasPixels())
            return;
        ScaledResample resample(host, &inside, scaled.get(), 0, 0, scaled->Width(), scaled->Height(), 0.0f, 0.0f,
                                float(inside.Width()), float(inside.Height()));
        if (!resample.ok) {
            host->ShowOutOfMemoryAlert();
            return;
        }
        resample.Run();
        insideImage = *scaled;
    }

    Rect bounds;
    mWorld.GetBounds(&bounds);
    std::unique_ptr<PixWorld> target(new PixWorld(&bounds));
    if (!target->HasPixels())
        return;
    // A pass that ends early leaves the sphere's image clear, not as the allocator left it.
    Clear(target.get());
    RenderSides(*target);
    DVE::PutRenderedImage(*this, *target, mask);
    // The scaled copy goes with this draw; the field shares the caller's image again.
    if (scaled)
        insideImage = inside;
}

void SphereRenderer::RenderSides(PixWorld& target)
{
    Host* host = GetHost();
    const float wrap = P(kParamWrap) * 0.01f;
    // k is wrap to the power 1.25: a wrap of 0.5 gives 0.5 * 0.84 = 0.42. The max keeps a negative
    // wrap out of sqrt, which would return NaN.
    const float k = wrap * std::sqrt(std::sqrt(std::max(wrap, 0.0f)));
    const float perspective = EaseBlend(P(kParamPerspective), k, 100.0f) / 20.0f;
    const float tumble = EaseBlendParam(mTransform.GetTumble(), k, kParamTumble);
    const float rotate = EaseBlendParam(mTransform.GetRotate(), k, kParamRotate);
    const float spin = EaseBlendParam(mTransform.GetSpin(), k, kParamSpin);
    const uint8_t quality = host->GetRenderQuality();
    const uint8_t qualityMode = quality == 2 ? SampledPixWorld::kAreaSampling : SampledPixWorld::kNearestSampling;
    const bool fields = host->IsFieldRendering();
    const float tw = float(target.Width()), th = float(target.Height());
    const float scale = mTransform.GetScaleX() * 0.01f;
    const float offsetX = tw * (mTransform.GetPositionX() - 0.5f);
    const float offsetY = th * (mTransform.GetPositionY() - 0.5f);
    const uint8_t wrapMode = uint8_t(Setting(kSettingWrapMode));
    const float ambient = P(kParamAmbient), diffuse = P(kParamDiffuse), specular = P(kParamSpecular);
    const uint32_t lightColour = C(kParamLightColor);
    const float lightX = tw * P(kParamLightX), lightY = th * P(kParamLightY), lightZ = tw * P(kParamLightZ);
    const float falloff = (P(kParamFalloff) + 1.0f) / 3.0f;
    const float stretchValue = P(kParamStretch);
    // Opposite values give reciprocal factors: 1 gives 2 and -1 gives 1 / 2. For a negative value
    // the divisor is above 1.
    const float stretch = stretchValue >= 0.0f ? 1.0f + stretchValue : 1.0f / (1.0f - stretchValue);
    const float opacity = P(kParamOpacity);
    const float left = P(kParamCropLeft), top = P(kParamCropTop), right = P(kParamCropRight),
                bottom = P(kParamCropBottom);

    // Crops are fractions cut from each edge of the pass's own image: a right crop of 0.1 on 400
    // columns ends at column 360.
    auto pass = [&](PixWorld& image, bool inside, float passOpacity, int32_t option, bool over) {
        const float w = float(image.Width()), h = float(image.Height());
        RenderSphereSide(host, &image, &target, wrapMode, scale, wrap, perspective, tumble, rotate, spin, w * left,
                         h * top, (1.0f - right) * w, (1.0f - bottom) * h, qualityMode, inside, fields, ambient,
                         diffuse, specular, lightColour, lightX, lightY, lightZ, falloff, option, offsetX, offsetY,
                         stretch, over, passOpacity, quality, 0, 1);
    };
    // Both sides' batches, and the work between them, on threads held awake.
    PoolHold poolHold(PoolToHoldForRender(host->GetWorkerPool()));
    if (sides != kOutsideOnly)
        pass(insideImage, true, opacity, 0, false);
    if (sides != kInsideOnly)
        pass(outsideImage, false, opacity * P(kParamFrontOpacity) * 0.01f, Setting(kSettingSpecularMode),
             sides == kBothSides);
}

bool RenderSphereSide(Host* host, PixWorld* source, PixWorld* target, uint8_t wrapMode, float scale, float wrap,
                      float perspective, float tumble, float rotate, float spin, float cropLeft, float cropTop,
                      float cropRight, float cropBottom, uint8_t qualityMode, bool inside, bool fields, float ambient,
                      float diffuse, float specular, uint32_t lightColour, float lightX, float lightY, float lightZ,
                      float falloff, int32_t option, float offsetX, float offsetY, float stretch, bool over,
                      float opacity, uint8_t quality, int32_t, int32_t)
{
    if (!target->HasPixels())
        return false;
    const int32_t ws = source->Width(), hs = source->Height();
    if (!source->HasPixels() || ws <= 0 || hs <= 0) {
        // When compositing, target already holds the other side, which has to stay if this one has
        // nothing to draw.
        if (!over)
            Clear(target);
        return false;
    }
    // Modes beyond the five repeat like mode 1.
    if (wrapMode > SphereSupport::kWrapTile)
        wrapMode = SphereSupport::kWrapRepeat;

    // 1.
    const int32_t opacityByte = std::max<int32_t>(0, std::min<int32_t>(255, SaturatingTrunc(255.0f * opacity * 0.01f)));

    // 2. The crop in whole pixels: left and top rounded, right and bottom up.
    float left = std::max(cropLeft, 0.0f), top = std::max(cropTop, 0.0f);
    // The clamps come before the rounding, and ws and hs are whole, so rounding up can't pass the
    // source's edge: on 400 columns, 399.2 becomes 400.
    float right = std::min(cropRight, float(ws)), bottom = std::min(cropBottom, float(hs));
    left = RoundHalfAway(left);
    top = RoundHalfAway(top);
    right = std::ceil(right);
    bottom = std::ceil(bottom);
    if (!(right > left) || !(bottom > top)) {
        Clear(target);
        return false;
    }

    // 3, 4.
    BuildSineTable(gSineTable, false);
    const Point centre = {int16_t(SaturatingTrunc(float(target->Height()) * 0.5f)),
                          int16_t(SaturatingTrunc(float(target->Width()) * 0.5f))};

    // 5.
    if (!(scale != 0.0f)) {
        if (!over)
            Clear(target);
        return false;
    }
    // Zero has already left above. Any other scale under 0.01, negative ones included, is raised
    // to it, which bounds the division by scale below.
    if (scale < 0.01f)
        scale = 0.01f;

    // 6 to 12: the sphere's size, camera and angular extent of the image.
    const float w = (wrap + 0.01f) * 0.990099f;
    float h = float(hs) * 0.5f;
    if (fields)
        h *= 2.0f;
    // w runs from about 0.0099 at wrap 0 to 1 at wrap 1, so it stays above zero as a divisor. At
    // full wrap the image's height covers half the circumference: 314 rows at scale 1 give 314 /
    // pi, about 100. Less wrap gives a larger, flatter sphere: w = 0.5 nearly doubles the radius.
    const float radius = (0.975f * (1.0f - w) + w) * (2.0f * h * scale) / (kPi * w);
    // The outer exponential is above 1, so the camera stays outside the sphere and asin below gets
    // less than 1. As radius has scale as a factor, dividing by scale keeps the gap from camera to
    // surface the same at each scale. At scale 1 and perspective 0 the distance is about 1.29
    // radii.
    const float distance =
        radius + (radius * (std::exp(1.25f * 0.03125f * std::exp(0.9f * perspective * 1.014f)) + 0.25f) - radius) /
                     scale;
    // The outline is where the camera's rays touch the sphere, measured in the plane through the
    // centre, so it is wider than the radius: radius 3 at distance 5 gives 5 * 0.75 = 3.75.
    const float apparent = distance * std::tan(std::asin(radius / distance));
    const float c = wrapMode == SphereSupport::kWrapAround ? 1.0025f : 0.996f;
    float rv = float(hs) / (kPi * w) * c;
    if (fields)
        rv *= 2.0f;
    float rh, start;
    if (wrapMode == SphereSupport::kWrapAround) {
        // rh is source pixels per radian, and ws / rh the angle the image spans, centred on pi. At
        // w = 1 that is the whole 2 pi and start is 0; less wrap narrows the span and moves start
        // up.
        rh = rv * (1.0f - w) + float(ws) / (2.0f * kPi);
        start = kPi - (float(ws) / rh) * 0.5f;
    } else {
        // Here the full width takes half a turn, centred on pi / 2: at w = 1, 500 columns give rh
        // = 159 and start 0.
        rh = rv * (1.0f - w) + float(ws) / kPi;
        start = kPi / 2.0f - (float(ws) / rh) * 0.5f;
    }
    if (!std::isfinite(radius) || !std::isfinite(distance) || !std::isfinite(apparent) || !(radius > 0.0f)) {
        if (!over)
            Clear(target);
        return false;
    }

    // The surface table's, the mesh's and the resample's batches follow each other.
    PoolHold poolHold(PoolToHoldForRender(host->GetWorkerPool()));
    // 13, 14.
    SampledPixWorld sampler(*source, hs, ws, fields ? 1 : 0, qualityMode);
    SphereSupport support(host, &sampler, radius, distance, target->Height(), target->Width(), hs, ws, apparent,
                          inside ? 1 : 0, centre, quality == 2 ? 1 : 0, w, kPi * (1.0f - w) * 0.5f, start,
                          float(hs) / (kPi * w), rh, wrapMode, qualityMode, source, -tumble, rotate, -spin, ambient,
                          diffuse, specular, lightColour, lightX, lightY, lightZ, falloff, uint8_t(option), offsetX,
                          offsetY, stretch, left, top, right, bottom, 0, target, over ? 1 : 0, opacityByte, 0, 1);

    // 15.
    if (!support.ok)
        return false;
    // A false result can be a stop or a failure; the aborted flag tells which.
    if (!support.RunSphereGeometry())
        return support.aborted.load() != 0;

    // 16.
    if (support.subPixelCentre && !support.aborted.load()) {
        // The sphere is drawn into the shifter's own image, then moved into target by the centre's
        // fraction of a pixel. The shifter gets the compositing flag and the opacity because it is
        // the one that writes target.
        NudgePixWorld nudge(host, target, support.centreFractionX, support.centreFractionY, over ? 1 : 0,
                            int16_t(opacityByte));
        if (!nudge.ok)
            return false;
        support.RunSphereResample(host, nudge.scratch);
        // A stopped resample leaves rows of the shifter's image undrawn: nothing is moved.
        if (support.mesh->aborted.load())
            return true;
        nudge.Run();
    } else {
        support.RunSphereResample(host, target);
    }
    // The geometry step reports a stop in the support and the resample workers report it in the
    // mesh, so both flags count.
    return support.aborted.load() != 0 || support.mesh->aborted.load() != 0;
}
