// Edge Bevel (1): lightens two sides of a band along the image's edges and darkens the other two,
// ring by ring, like a raised tile lit from one direction. Span 67 is the band's width as a share
// of the image height, Light 68 the strength in percent, 69 the light's angle in degrees; the
// rectangle is inset by Left 24, Top 25, Right 26 and Bottom 27 (0 on the filter's page).
#pragma once
#include "engine/BaseFilter.h"

class BevelFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3000; }
};
