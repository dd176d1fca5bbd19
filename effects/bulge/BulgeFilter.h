// The Bulge filter (number 6): bulges a round area of its track's image around a centre point. Its
// render reads the parameters at the current time and hands a copy of the image and the values, as
// plain arguments, to RenderBulgeFilter.
#pragma once
#include "engine/BaseFilter.h"

#include <cstdint>

// The arguments of one RenderBulgeFilter call besides the host and the images.
struct BulgeCall {
    float height = 0;       // fraction of the width
    float perspective = 0;  // fraction of the width
    float radius = 0;       // fraction of the width
    float stretchAngle = 0; // degrees
    float stretch = 1;      // factor
    float taper = 0;        // percent of the radius
    uint8_t pinMode = 0;
    float centreX = 0;      // fraction of the width
    float centreY = 0;      // fraction of the height
    uint8_t field = 0;
    uint8_t quality = 2;
};

class BulgeFilter : public BaseFilter {
public:
    static constexpr uint8_t kNumber = 6;

    using BaseFilter::BaseFilter;
    void Render() override;
    int16_t GetParamPagesID() override { return 3009; }

    // The call's arguments at the host's current frame.
    BulgeCall ReadCall();
};

BaseFilter* CreateBulgeFilter(Host* host, Stream* stream, BaseTrack* owner);
