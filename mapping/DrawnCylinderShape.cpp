/*
 * Draws the cylinder in a single pass: choose the faces, get their images, clear the shape's
 * world, build the matrix, draw, then composite into the parent. Every early return skips the
 * compositing.
 */
#include "mapping/DrawnCylinderShape.h"

#include "engine/MetaFrame.h"
#include "mapping/CurvedFaces.h"
#include "mapping/CylinderRenderer.h"

DrawnCylinderShape::DrawnCylinderShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : CylinderShape(context, stream, owner)
{
}

DrawnCylinderShape::~DrawnCylinderShape() = default;

void DrawnCylinderShape::Render()
{
    // Without a meta frame the cylinder counts as untilted, as it does at a tumble of exactly 0.
    MetaFrame* values = GetMetaFrame();
    // The face choice reads the tumble parameter itself; the drawing takes it from the transform.
    const bool tilted = values != nullptr && values->GetFloatValue(CylinderRenderer::kParamTumble) != 0.0f;
    const CurvedFaces faces = ChooseCurvedFaces(*this, CylinderRenderer::kParamWrap, tilted);
    if (!faces.outside && !faces.inside)
        return;
    const CurvedFaceImages images(*this, faces);
    if (images.outside == nullptr)
        return;

    ClearShapeWorld();
    // The matrix is a member that outlives the call, so it is reset before the parent transforms
    // go in.
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, false);
    PixWorld* target = GetTargetWorld();
    if (target == nullptr)
        return;
    CylinderRenderer renderer(GetHost(), GetMetaFrame(), mMatrix, &GetParams(), *target);
    renderer.faceMode = faces.mode;
    renderer.DrawCylinder(images.outside, images.inside, GetMaskImage());
    CompositeIntoParent();
}
