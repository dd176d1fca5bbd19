// The cylinder shape with its drawing: its faces turned by their channels' orientation and wrapped
// round the cylinder by a CylinderRenderer.
#pragma once
#include "shapes/CurviShape.h"

class DrawnCylinderShape : public CylinderShape {
public:
    DrawnCylinderShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~DrawnCylinderShape() override;

    void Render() override;
};
