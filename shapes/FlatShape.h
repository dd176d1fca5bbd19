// Shapes with one flat face: the card, and the flat 2D layer and 3D container that behave as the
// card and differ only in kind and parameter pages.
#pragma once
#include "shapes/BaseShape.h"

class FlatShape : public BaseShape {
public:
    // `kind` 0 or 5; both answer 0.
    FlatShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~FlatShape() override;

    void Render() override;
    int16_t GetParamPagesID() override { return 2000; }
    void GetTypeName(StringPtr out) const override;
    uint8_t GetShapeKind() const override { return kShapeFlat; }
};

class Flat2DShape : public FlatShape {
public:
    Flat2DShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~Flat2DShape() override;

    int16_t GetParamPagesID() override { return 2800; }
    uint8_t GetShapeKind() const override { return kShapeFlat2D; }
};

class Container3DShape : public FlatShape {
public:
    Container3DShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~Container3DShape() override;

    int16_t GetParamPagesID() override { return 2900; }
    uint8_t GetShapeKind() const override { return kShapeContainer3D; }
};
