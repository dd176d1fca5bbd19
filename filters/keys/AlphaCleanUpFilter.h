// Clean Up Alpha (24): tidies a key's matte in place, colours untouched. Inside the Area (Left
// 153, Top 154, Right 155, Bottom 156) nearly flat stretches of alpha snap to 0 or 255 (Black 151,
// White 152, Gain 150, Spread 149); the whole matte is softened by Blend 148 pixels; then the
// matte inside the Area grows or shrinks by Choke 147 x 0.1 pixels. Blend and Choke are sizes at
// the host's full frame width, so a reduced preview scales them down.
#pragma once
#include "engine/BaseFilter.h"
#include "port/MacTypes.h"

class AlphaCleanUpFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3026; }
};
