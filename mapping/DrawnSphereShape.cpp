/*
 * Draws the sphere: once a face is chosen and an outside image exists, it clears the shape's
 * world, rebuilds the matrix, draws and composites into the parent.
 */
#include "mapping/DrawnSphereShape.h"

#include "engine/MetaFrame.h"
#include "mapping/CurvedFaces.h"
#include "mapping/SphereRenderer.h"

DrawnSphereShape::DrawnSphereShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : SphereShape(context, stream, owner)
{
}

DrawnSphereShape::~DrawnSphereShape() = default;

void DrawnSphereShape::Render()
{
    // No tilt is looked up for a sphere, so the last argument is constant.
    const CurvedFaces faces = ChooseCurvedFaces(*this, SphereRenderer::kParamWrap, false);
    if (!faces.outside && !faces.inside)
        return;
    const CurvedFaceImages images(*this, faces);
    if (images.outside == nullptr)
        return;

    ClearShapeWorld();
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, false);
    PixWorld* target = GetTargetWorld();
    if (target == nullptr)
        return;
    SphereRenderer renderer(GetHost(), GetMetaFrame(), mMatrix, &GetParams(), *target);
    // The sides must be set before Draw, which runs once per renderer here.
    renderer.SetSides(faces.mode);
    renderer.Draw(*images.outside, true, 0, *images.inside, true, 0, GetMaskImage());
    CompositeIntoParent();
}
