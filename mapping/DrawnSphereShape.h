// The sphere shape with its drawing: its faces turned by their channels' orientation and wrapped
// round the sphere by a SphereRenderer.
#pragma once
#include "shapes/CurviShape.h"

class DrawnSphereShape : public SphereShape {
public:
    DrawnSphereShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~DrawnSphereShape() override;

    void Render() override;
};
