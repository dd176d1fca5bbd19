// The Ripple filter (number 4): ripples its track's image in rings around a centre point. Its
// render reads the parameters at the current time into a RippleParams record (sizes and centre as
// fractions of the frame) and hands a copy of the image and the record to RenderRippleFilter.
#pragma once
#include "effects/ripple/RippleParams.h"
#include "engine/BaseFilter.h"

class RippleFilter : public BaseFilter {
public:
    static constexpr uint8_t kNumber = 4;

    using BaseFilter::BaseFilter;
    // Pin Mode All Edges, Intensity Normal, Apply Mode Scale Mult.
    void ResetParams() override;
    void Render() override;
    int16_t GetParamPagesID() override { return 3002; }

    // The record at the host's current frame.
    RippleParams ReadParams();
};

BaseFilter* CreateRippleFilter(Host* host, Stream* stream, BaseTrack* owner);
