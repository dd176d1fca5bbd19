/*
 * Renders a shape whose single face is channel 1: the face's tracks are rendered, the parent
 * transforms gathered into the matrix, and a DVE draws the image into the target world before it
 * is composited into the parent. The two derived shapes add only constructors and destructors here
 * and share this Render.
 */
#include "shapes/FlatShape.h"

#include "engine/Channel.h"
#include "engine/EffectTrack.h"
#include "engine/MetaFrame.h"
#include "port/StringHelpers.h"
#include "shapes/DVE.h"

FlatShape::FlatShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : BaseShape(context, stream, owner)
{
}

FlatShape::~FlatShape() = default;

void FlatShape::GetTypeName(StringPtr out) const
{
    CopyCToPascal(out, "Flat 3D");
}

void FlatShape::Render()
{
    Channel* face = GetChannel(1);
    if (face == nullptr || !face->IsSwitchedOn())
        return;
    face->RenderTracks();
    if (!face->GetImage().HasPixels())
        return;
    // Starts afresh on each render, so the previous frame's transform is not compounded.
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, false);
    ClearShapeWorld();
    if (PixWorld* target = GetTargetWorld()) {
        DVE renderer(GetHost(), GetMetaFrame(), mMatrix, &GetParams(), *target);
        renderer.Draw(face->GetImage(), face->HasTransparency(), uint8_t(face->GetOrientation() & 0xFF),
                      GetMaskImage());
        CompositeIntoParent();
    }
    // Reached with or without a target world.
    face->ReleasePixelsUnlessKept();
}

Flat2DShape::Flat2DShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : FlatShape(context, stream, owner)
{
}

Flat2DShape::~Flat2DShape() = default;

Container3DShape::Container3DShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : FlatShape(context, stream, owner)
{
}

Container3DShape::~Container3DShape() = default;
