/*
 * Draws a page turn by rendering the channels' tracks, passing their images, transparency and
 * orientation to a renderer made for this one call, and compositing the result into the parent.
 * Render returns before clearing the shape world if a needed channel is missing or both are
 * switched off. One active face is enough to go on.
 */
#include "effects/pageturn/DrawnPageTurnShape.h"

#include "effects/pageturn/PageTurnRenderer.h"
#include "engine/Channel.h"
#include "engine/MetaFrame.h"

DrawnPageTurnShape::DrawnPageTurnShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : PageTurnShape(context, stream, owner)
{
}

DrawnPageTurnShape::~DrawnPageTurnShape() = default;

void DrawnPageTurnShape::Render()
{
    Channel* front = GetChannel(1);
    // In single-face mode both pointers are the same channel, so its tracks are rendered and its
    // pixels released just once.
    Channel* flap = mSingleFace ? front : GetChannel(2);
    if (front == nullptr || flap == nullptr || (!front->IsSwitchedOn() && !flap->IsSwitchedOn()))
        return;
    ClearShapeWorld();
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, false);
    PixWorld* target = GetTargetWorld();
    // No shape image: skipped, never drawn straight into the host's frame.
    if (target == nullptr)
        return;
    PageTurnRenderer renderer(GetHost(), GetMetaFrame(), mMatrix, &GetParams(), *target);
    PixWorld* mask = GetMaskImage();
    front->RenderTracks();
    // The orientations go to the face drawing; the images are not turned here.
    const uint8_t frontOrientation = uint8_t(front->GetOrientation() & 0xFF);
    if (mSingleFace) {
        renderer.RenderPageTurnOneImage(front->GetImage(), front->HasTransparency(), frontOrientation, mask);
    } else {
        flap->RenderTracks();
        renderer.RenderPageTurn(front->GetImage(), front->HasTransparency(), frontOrientation, flap->GetImage(),
                                flap->HasTransparency(), uint8_t(flap->GetOrientation() & 0xFF), mask, true);
    }
    // The renderer is given these images, so their pixels are released only after drawing.
    front->ReleasePixelsUnlessKept();
    if (!mSingleFace)
        flap->ReleasePixelsUnlessKept();
    CompositeIntoParent();
}
