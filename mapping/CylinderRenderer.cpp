/*
 * Renders a cylinder into a separate image the size of the world and hands that to the world only
 * if the last pass succeeded. DrawCylinder stores the faces in frontImage and backImage for the
 * length of one call; RenderCylinderShape reads them together with faceMode, which must be set
 * beforehand. There the parameters, transform and options become one set of arguments, and a
 * shared lambda runs them for each face that is drawn. The back goes first because the front is
 * composited over its pixels.
 */
#include "mapping/CylinderRenderer.h"

#include "base/Host.h"
#include "engine/EaseBlendParam.h"
#include "filters/ScaledResample.h"
#include "imaging/FixedMath.h"
#include "imaging/WorkerPool.h"
#include "mapping/RenderCylinderFace.h"
#include "shapes/DVE.h"

#include <algorithm>
#include <cmath>
#include <memory>

CylinderRenderer::CylinderRenderer(Host* host, KeyFrame* keyframe, const Matrix4& transform,
                                   const IdRegistry* registry, PixWorld& target)
    : BaseShapeRenderer(host, keyframe, transform, registry, target)
{
}

CylinderRenderer::~CylinderRenderer() = default;

void CylinderRenderer::DrawCylinder(PixWorld* front, PixWorld* back, PixWorld* mask)
{
    // Both images are required even when one face is drawn; without them the world is left as it
    // was.
    if (front == nullptr || back == nullptr || !front->HasPixels() || !back->HasPixels())
        return;
    Host* host = GetHost();
    frontImage = *front;

    // Declared outside the branch so that the rescaled pixels outlast both passes. A back face
    // drawn alone keeps its own size.
    std::unique_ptr<PixWorld> rescaled;
    if (faceMode == kBothFaces && (back->Height() != front->Height() || back->Width() != front->Width())) {
        Rect bounds;
        front->GetBounds(&bounds);
        rescaled.reset(new PixWorld(&bounds));
        if (!rescaled->HasPixels())
            return;
        ScaledResample resample(host, back, rescaled.get(), 0, 0, front->Width(), front->Height(), 0.0f, 0.0f,
                                float(back->Width()), float(back->Height()));
        if (!resample.ok) {
            host->ShowOutOfMemoryAlert();
            return;
        }
        resample.Run();
        backImage = *rescaled;
    } else {
        backImage = *back;
    }

    Rect bounds;
    mWorld.GetBounds(&bounds);
    PixWorld image(&bounds);
    // A pass that stops early leaves the cylinder's image clear, never as the allocator left it.
    image.FillRect(bounds, 0);
    const bool drawn = RenderCylinderShape(image);
    // A front (or only) face that failed (memory, a stop) would show its failure fill: the world
    // keeps what it has.
    if (drawn)
        DVE::PutRenderedImage(*this, image, mask);
    // The rescaled copy goes with this draw; the fields share nothing of it afterwards.
    frontImage = PixWorld();
    backImage = PixWorld();
}

bool CylinderRenderer::RenderCylinderShape(PixWorld& image)
{
    Host* host = GetHost();
    const float wrapPercent = P(kParamWrap);
    // Wrap 50 gives p 0.5 and an ease of about 0.42. A negative p is held to 0 only inside the
    // roots, which could not take it.
    const float p = wrapPercent * 0.01f;
    // p to the power 1.25: as Wrap % falls to 0 the eased values move to their defaults.
    const float ease = p * std::sqrt(std::sqrt(std::max(p, 0.0f)));
    const float perspective = EaseBlend(P(kParamPerspective), ease, 100.0f) / 20.0f;
    const float tumble = EaseBlendParam(mTransform.GetTumble(), ease, kParamTumble);
    const float spin = EaseBlendParam(mTransform.GetSpin(), ease, kParamSpin);
    // Unlike tumble and spin, rotation is passed on unblended whatever the wrap.
    const float rotation = mTransform.GetRotate();
    const float vOffsetFraction = EaseBlendParam(P(kParamAxialDisplacement), ease, kParamAxialDisplacement);
    const float wrapFraction = wrapPercent * 0.01f;

    const float imageWidth = float(image.Width()), imageHeight = float(image.Height());
    const float size = mTransform.GetScaleX() * 0.01f;
    const float vScale = mTransform.GetScaleY() * 0.01f;
    // Position 0.5 is the image centre: 0.75 across 800 pixels is an offset of 200.
    const float centreOffsetH = (mTransform.GetPositionX() - 0.5f) * imageWidth;
    const float centreOffsetV = (mTransform.GetPositionY() - 0.5f) * imageHeight;
    const float ambient = P(kParamAmbient), diffuse = P(kParamDiffuse), specular = P(kParamSpecular);
    const uint32_t lightColour = C(kParamLightColor);
    const float lightX = imageWidth * P(kParamLightX);
    const float lightY = imageHeight * P(kParamLightY);
    // Depth is a fraction of the image width, so a taller image of the same width leaves it
    // unchanged.
    const float lightZ = imageWidth * P(kParamLightZ);
    // A falloff of 0 gives a third, and 5 gives 2.
    const float shininess = (1.0f + P(kParamFalloff)) * (1.0f / 3.0f);
    const uint8_t tileMode = uint8_t(Setting(kOptionTileMode) & 0xFF);
    const bool fieldRendering = host->IsFieldRendering();
    const uint8_t renderQuality = host->GetRenderQuality();
    const uint8_t fieldToRender = host->GetFieldToRender();
    const float opacity = P(kParamOpacity);
    const float left = P(kParamCropLeft), top = P(kParamCropTop), right = P(kParamCropRight),
                bottom = P(kParamCropBottom);

    // Both faces' batches, and the work between them, on threads held awake.
    PoolHold poolHold(PoolToHoldForRender(host->GetWorkerPool()));
    auto pass = [&](PixWorld& face, bool insideView, bool compositeOver, uint8_t specularMode,
                    float opacityPercent) {
        // Crop fractions apply to this face's own size, and right and bottom count inwards from
        // the far edges: 0.25 on the right of a 400 pixel width puts the limit at 300.
        const float w = float(face.Width()), h = float(face.Height());
        return RenderCylinderFace(host, &face, &image, tileMode, tumble, spin, rotation, w * left, h * top,
                                  (1.0f - right) * w, (1.0f - bottom) * h, size, vScale, perspective, wrapFraction,
                                  vOffsetFraction, ambient, diffuse, specular, lightColour, lightX, lightY, lightZ,
                                  shininess, specularMode, insideView, fieldRendering, renderQuality, centreOffsetH,
                                  centreOffsetV, compositeOver, opacityPercent, fieldToRender);
    };
    bool drawn = true;
    if (faceMode == kBackOnly || faceMode == kBothFaces) {
        // The back replaces what is in the image instead of compositing, and takes the opacity
        // parameter without the front's factor.
        drawn = pass(backImage, true, false, 0, opacity);
        // The front is drawn whatever the back did; a failed back shows nothing under it.
        if (!drawn && faceMode == kBothFaces) {
            Rect bounds;
            image.GetBounds(&bounds);
            image.FillRect(bounds, 0);
        }
    }
    // The front composites only when a back pass came before it. An opacity of 80 with a front
    // opacity of 50 draws it at 40.
    if (faceMode == kFrontOnly || faceMode == kBothFaces)
        drawn = pass(frontImage, false, faceMode == kBothFaces,
                     uint8_t(Setting(kOptionFrontSpecularMode) & 0xFF),
                     opacity * P(kParamFrontOpacity) * 0.01f);
    // With both faces this is the front's result alone: a failed back under a drawn front still
    // returns true, and DrawCylinder puts the image into the world.
    return drawn;
}
