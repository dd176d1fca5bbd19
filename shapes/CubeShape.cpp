#include "shapes/CubeShape.h"

#include "engine/KeyFrame.h"
#include "engine/ParamValue.h"
#include "port/StringHelpers.h"

CubeShape::CubeShape(const ContextDependent& context, Stream* stream, EffectTrack* owner)
    : BaseShape(context, stream, owner)
{
    if (stream == nullptr)
        mSingleFace = false;
}

CubeShape::~CubeShape() = default;

void CubeShape::GetTypeName(StringPtr out) const
{
    CopyCToPascal(out, "Cube");
}

int16_t CubeShape::GetFaceMenuId() const
{
    return mSingleFace ? kFaceMenuOne : 1121;
}

void CubeShape::GetFaceName(int16_t face, StringPtr out) const
{
    GetListedFaceName(kFaceListCube, face, out);
}

int16_t CubeShape::GetFaceCount() const
{
    return mSingleFace ? 1 : 6;
}

void CubeShape::SetDefaultParams(KeyFrame& frame, bool full)
{
    frame.SetValueWithDefaultInterpolation(20, FloatToBits(1.7578125f));
    if (full) {
        frame.SetValueWithDefaultInterpolation(49, FloatToBits(0.3296875f));
        frame.SetValueWithDefaultInterpolation(7, FloatToBits(22.0f));
        frame.SetValueWithDefaultInterpolation(8, FloatToBits(24.0f));
        frame.SetValueWithDefaultInterpolation(6, FloatToBits(-29.0f));
    }
}

void CubeShape::Render()
{
    mMatrix.Reset();
    ApplyParentTransforms(mMatrix, true);
    ClearShapeWorld();
    if (GetTargetWorld() == nullptr)
        return;
    // The faces are drawn here by the cube renderer once it exists.
    CompositeIntoParent();
}
