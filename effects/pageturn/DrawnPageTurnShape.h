// The page-turn shape with its drawing: the front face (channel 1) curls away over the flap face
// (channel 2, or channel 1 again in single-face mode) through a PageTurnRenderer.
#pragma once
#include "shapes/CurviShape.h"

class DrawnPageTurnShape : public PageTurnShape {
public:
    DrawnPageTurnShape(const ContextDependent& context, Stream* stream, EffectTrack* owner);
    ~DrawnPageTurnShape() override;

    void Render() override;
};
