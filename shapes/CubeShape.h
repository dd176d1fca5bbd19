// A box carrying up to six channel images, or one image on all six faces in single-face mode.
#pragma once
#include "shapes/BaseShape.h"

class CubeShape : public BaseShape {
public:
    // A new cube (no stream) has six faces; a read one takes the record's flag.
    CubeShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~CubeShape() override;

    void Render() override;
    int16_t GetParamPagesID() override { return 2100; }
    void GetTypeName(StringPtr out) const override;
    uint8_t GetShapeKind() const override { return kShapeCube; }
    void DrawOutline(PixWorld& target, float offsetV, float offsetH, float scaleH, float scaleV) override
    {
        DrawBoxOutline(target, offsetV, offsetH, scaleH, scaleV);
    }
    void GetOutlineQuads(float offsetV, float offsetH, float scaleH, float scaleV, FloatQuad* quads) override
    {
        GetBoxOutlineQuads(offsetV, offsetH, scaleH, scaleV, quads);
    }
    int16_t GetFaceMenuId() const override;
    void GetFaceName(int16_t face, StringPtr out) const override;
    int16_t GetFaceCount() const override;
    bool SupportsSeveralFaces() const override { return true; }
    void SetDefaultParams(KeyFrame& frame, bool full) override;
};
