// The Wave filter (number 5): bends its track's image along a travelling wave. Its render reads the
// parameters at the current time into a WaveParams record in pixels and hands a copy of the image
// and the record to RenderWaveFilter.
#pragma once
#include "effects/wave/WaveParams.h"
#include "engine/BaseFilter.h"

class WaveFilter : public BaseFilter {
public:
    static constexpr uint8_t kNumber = 5;

    using BaseFilter::BaseFilter;
    // Pin Mode All Edges, Intensity Normal, Apply Mode Scale Mult.
    void ResetParams() override;
    void Render() override;
    int16_t GetParamPagesID() override { return 3006; }

    // The record for an image of width x height at the host's current frame.
    WaveParams ReadParams(int32_t width, int32_t height);
};

BaseFilter* CreateWaveFilter(Host* host, Stream* stream, BaseTrack* owner);
