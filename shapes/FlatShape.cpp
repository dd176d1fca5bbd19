#include "shapes/FlatShape.h"

#include "engine/Channel.h"
#include "engine/EffectTrack.h"
#include "port/StringHelpers.h"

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
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, false);
    ClearShapeWorld();
    if (GetTargetWorld() != nullptr) {
        // The card is drawn here by the DVE renderer (shadow, border and face passes) once it exists.
        CompositeIntoParent();
    }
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
