#include "mapping/DrawnSphereShape.h"

#include "engine/Channel.h"
#include "engine/MetaFrame.h"
#include "mapping/CurvedFaces.h"
#include "mapping/SphereRenderer.h"

namespace {

// Turns a channel's own image by the channel's orientation (1, 2, 3; others leave it).
void Orient(Channel& channel)
{
    const int16_t how = int16_t(channel.GetOrientation() & 0xFF);
    if (how >= 1 && how <= 3)
        channel.GetImage().Flip(how);
}

}  // namespace

DrawnSphereShape::DrawnSphereShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : SphereShape(context, stream, owner)
{
}

DrawnSphereShape::~DrawnSphereShape() = default;

void DrawnSphereShape::Render()
{
    const CurvedFaces faces = ChooseCurvedFaces(*this, SphereRenderer::kParamWrap, false);
    if (!faces.outside && !faces.inside)
        return;
    Channel* first = GetChannel(1);
    Channel* second = mSingleFace ? first : GetChannel(2);
    // The channels give back their pixels on every way out.
    struct Release {
        Channel* first;
        Channel* second;
        ~Release()
        {
            first->ReleasePixelsUnlessKept();
            if (second != first)
                second->ReleasePixelsUnlessKept();
        }
    } release{first, second};

    PixWorld* outside = nullptr;
    PixWorld* inside = nullptr;
    if (faces.outside) {
        first->RenderTracks();
        if (!first->GetImage().HasPixels())
            return;
        Orient(*first);
        outside = &first->GetImage();
    }
    if (faces.inside) {
        // In single-face mode the inside is channel 1's image, refreshed and turned above.
        if (!mSingleFace)
            second->RenderTracks();
        else if (!faces.outside)
            first->RenderTracks();
        if (!second->GetImage().HasPixels())
            return;
        if (!mSingleFace || !faces.outside)
            Orient(*second);
        inside = &second->GetImage();
    }
    if (outside == nullptr)
        outside = inside;
    if (inside == nullptr)
        inside = outside;

    ClearShapeWorld();
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, false);
    PixWorld* target = GetTargetWorld();
    if (target == nullptr)
        return;
    SphereRenderer renderer(GetHost(), GetMetaFrame(), mMatrix, &GetParams(), *target);
    renderer.SetSides(faces.mode);
    renderer.Draw(*outside, true, 0, *inside, true, 0, GetMaskImage());
    CompositeIntoParent();
}
