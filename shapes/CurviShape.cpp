/*
 * Runs the render sequence shared by the curved shapes and supplies their names, face counts and
 * starting parameters. Each shape's Render goes straight to RenderCurved, which prepares the
 * matrix and the shape's world, calls the virtual DrawFaces and composites the result into the
 * parent.
 */
#include "shapes/CurviShape.h"

#include "engine/KeyFrame.h"
#include "engine/ParamValue.h"
#include "port/StringHelpers.h"

// Unlike CubeShape, a new shape does not touch mSingleFace here, so it stays as BaseShape left it.
CurviShape::CurviShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : BaseShape(context, stream, owner)
{
}

CurviShape::~CurviShape() = default;

// Tests the same flag as GetFaceCount, so the menu and the number of faces change together.
int16_t CurviShape::GetFaceMenuId() const
{
    return mSingleFace ? kFaceMenuOne : GetSeveralFacesMenuId();
}

void CurviShape::GetFaceName(int16_t face, StringPtr out) const
{
    // The list comes from the subclass and does not depend on mSingleFace.
    GetListedFaceName(GetFaceListId(), face, out);
}

int16_t CurviShape::GetFaceCount() const
{
    return mSingleFace ? 1 : 2;
}

void CurviShape::RenderCurved()
{
    // The matrix is reset first because the parent transforms are applied onto it; without that, a
    // second render would start from the first one's result.
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, false);
    ClearShapeWorld();
    PixWorld* target = GetTargetWorld();
    // Without a target nothing is drawn and nothing is composited into the parent.
    if (target == nullptr)
        return;
    DrawFaces(*target);
    CompositeIntoParent();
}

void CurviShape::DrawFaces(PixWorld&)
{
    // The sphere, cylinder and page-turn renderers draw the faces here once they exist.
}

SphereShape::SphereShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : CurviShape(context, stream, owner)
{
}

SphereShape::~SphereShape() = default;

void SphereShape::Render()
{
    RenderCurved();
}

void SphereShape::GetTypeName(StringPtr out) const
{
    CopyCToPascal(out, "Sphere");
}

void SphereShape::SetDefaultParams(KeyFrame& frame, bool full)
{
    // Only this value depends on full; the other three are written either way, whereas CubeShape
    // writes the same three numbers only when full is set.
    frame.SetValueWithDefaultInterpolation(103, FloatToBits(full ? 70.0f : 100.0f));
    frame.SetValueWithDefaultInterpolation(7, FloatToBits(40.0f));
    frame.SetValueWithDefaultInterpolation(8, FloatToBits(150.0f));
    frame.SetValueWithDefaultInterpolation(6, FloatToBits(10.0f));
}

CylinderShape::CylinderShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : CurviShape(context, stream, owner)
{
}

CylinderShape::~CylinderShape() = default;

void CylinderShape::Render()
{
    RenderCurved();
}

void CylinderShape::GetTypeName(StringPtr out) const
{
    CopyCToPascal(out, "Cylinder");
}

void CylinderShape::SetDefaultParams(KeyFrame& frame, bool full)
{
    // Here too full selects just the first value, 80 or 100.
    frame.SetValueWithDefaultInterpolation(98, FloatToBits(full ? 80.0f : 100.0f));
    frame.SetValueWithDefaultInterpolation(2, FloatToBits(75.0f));
    frame.SetValueWithDefaultInterpolation(7, FloatToBits(28.0f));
    frame.SetValueWithDefaultInterpolation(8, FloatToBits(95.0f));
}

PageTurnShape::PageTurnShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : CurviShape(context, stream, owner)
{
}

PageTurnShape::~PageTurnShape() = default;

void PageTurnShape::Render()
{
    RenderCurved();
}

void PageTurnShape::GetTypeName(StringPtr out) const
{
    CopyCToPascal(out, "PageTurn");
}

void PageTurnShape::SetDefaultParams(KeyFrame& frame, bool full)
{
    // The page turn gets the same values whether full is set or not.
    frame.SetValueWithDefaultInterpolation(47, FloatToBits(50.0f));
    frame.SetValueWithDefaultInterpolation(7, FloatToBits(-12.0f));
    frame.SetValueWithDefaultInterpolation(8, FloatToBits(8.0f));
}
