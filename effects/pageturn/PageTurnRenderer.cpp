/*
 * Draws one or two flat faces into temporary images of the world's size, runs the curl over them
 * into a third image and puts that into the world. The world is written only in the last step, so
 * giving up earlier leaves it unchanged. Parameters are read from the keyframe through P() on each
 * call, and nothing is cached between calls.
 */
#include "effects/pageturn/PageTurnRenderer.h"

#include "base/Host.h"
#include "effects/pageturn/PageTurnEffect.h"
#include "effects/shared/FixedPoint.h"
#include "imaging/PixWorld.h"

#include <memory>

PageTurnRenderer::PageTurnRenderer(Host* host, KeyFrame* keyframe, const Matrix4& transform,
                                   const IdRegistry* registry, PixWorld& target)
    : DVE(host, keyframe, transform, registry, target)
{
}

PageTurnRenderer::~PageTurnRenderer() = default;

void PageTurnRenderer::DrawFace(PixWorld& face, PixWorld& source, bool seeThrough, uint8_t orientation)
{
    // Both settings belong to the renderer, not to the face, so they must be set again before each
    // blit; the two faces may differ.
    SetSeeThrough(seeThrough);
    SetOrientation(orientation);
    // All four bytes: the face's colour outside the drawn quad is read by the curl's bilinear
    // samples along the page's edge.
    face.FillRect(face.bounds, 0);
    if (!source.HasPixels())
        return;
    FloatQuad quad;
    ComputeCornerQuad(quad, face.bounds, source.bounds);
    mTransform.ProjectQuad(quad);
    BlitWithQuality(quad, face, source, nullptr, P(kParamOpacity), true, nullptr);
}

bool PageTurnRenderer::RenderPageTurn(PixWorld& front, bool frontSeeThrough, uint8_t frontOrientation,
                                      PixWorld& back, bool backSeeThrough, uint8_t backOrientation, PixWorld* mask,
                                      bool twoFaces)
{
    Host* host = GetHost();
    Rect bounds;
    mWorld.GetBounds(&bounds);
    std::unique_ptr<PixWorld> frontFace(new PixWorld(&bounds));
    std::unique_ptr<PixWorld> result(new PixWorld(&bounds));
    // Without pixels in an image the page is skipped, yet the result is still true, as on every
    // other path.
    if (!frontFace->HasPixels() || !result->HasPixels())
        return true;
    DrawFace(*frontFace, front, frontSeeThrough, frontOrientation);
    std::unique_ptr<PixWorld> backFace;
    if (twoFaces) {
        backFace.reset(new PixWorld(&bounds));
        if (!backFace->HasPixels())
            return true;
        DrawFace(*backFace, back, backSeeThrough, backOrientation);
    }

    const float direction = P(kParamDirection);
    const float radius = P(kParamRadius);
    const float offset = P(kParamOffset);
    // The fraction is dropped after the subtraction: a front opacity of 70.6 leaves 29.4, passed
    // on as 29.
    const float transparency = float(int16_t(SaturatingTrunc(double(100.0f - P(kParamFrontOpacity)))));
    const float shade = P(kParamShade);
    const float light = P(kParamLight);
    const int16_t quality = int16_t(host->GetRenderQuality());

    // Transparent where the page has gone, and where a stopped render left rows undrawn.
    result->FillRect(result->bounds, 0);
    bool finished;
    {
        // The effect keeps plain pointers to these images and does not own them. The enclosing
        // block ends its life before backFace is released. With one face, the front image serves
        // as the back too.
        PageTurnEffect effect(host, quality, frontFace.get(), backFace ? backFace.get() : frontFace.get(),
                              result.get(), light, shade, transparency, offset, direction, radius);
        finished = effect.Render();
    }
    backFace.reset();
    // A render the host stopped leaves the world as it was.
    if (finished)
        PutRenderedImage(*this, *result, mask);
    return true;
}

bool PageTurnRenderer::RenderPageTurnOneImage(PixWorld& source, bool seeThrough, uint8_t orientation,
                                              PixWorld* mask)
{
    // The source fills the back's place only to complete the call; with twoFaces false it is drawn
    // once.
    return RenderPageTurn(source, seeThrough, orientation, source, seeThrough, orientation, mask, false);
}
