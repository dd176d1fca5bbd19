#include "mapping/DrawnCylinderShape.h"

#include "engine/Channel.h"
#include "engine/MetaFrame.h"
#include "mapping/CurvedFaces.h"
#include "mapping/CylinderRenderer.h"

namespace {

// Turns a channel's own image by the channel's orientation (1, 2, 3; others leave it).
void Orient(Channel& channel)
{
    const int16_t how = int16_t(channel.GetOrientation() & 0xFF);
    if (how >= 1 && how <= 3)
        channel.GetImage().Flip(how);
}

}  // namespace

DrawnCylinderShape::DrawnCylinderShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : CylinderShape(context, stream, owner)
{
}

DrawnCylinderShape::~DrawnCylinderShape() = default;

void DrawnCylinderShape::Render()
{
    MetaFrame* values = GetMetaFrame();
    // The face choice reads the tumble parameter itself; the drawing takes it from the transform.
    const bool tilted = values != nullptr && values->GetFloatValue(CylinderRenderer::kParamTumble) != 0.0f;
    const CurvedFaces faces = ChooseCurvedFaces(*this, CylinderRenderer::kParamWrap, tilted);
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
    CylinderRenderer renderer(GetHost(), GetMetaFrame(), mMatrix, &GetParams(), *target);
    renderer.faceMode = faces.mode;
    renderer.DrawCylinder(outside, inside, GetMaskImage());
    CompositeIntoParent();
}
