// The two particle filters: "Advanced 2D Particles" (catalogue number 36) and the basic
// "2D Particles" (41), which fixes the advanced filter's gravity, option and chooser settings.
// Each reads its parameters into a ParticleParams record, clears its image and lets the particle
// engine draw the particles cut from a copy of it.
#pragma once
#include "engine/BaseFilter.h"
#include "particles/RenderParticles.h"

class ParticleFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    // Gravity Type Straight, Particles X 1000.
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10003, 1);
        mParams.Insert(10002, 3);
    }
    void Render() override;
    int16_t GetParamPagesID() override { return 3045; }

    // The record at the current time, the shape and chooser fields left for the render.
    ParticleParams ReadParams();
};

// 10003 is stored though the basic filter shows no control for it.
class BasicParticleFilter : public BaseFilter {
public:
    using BaseFilter::BaseFilter;
    void ResetParams() override
    {
        BaseFilter::ResetParams();
        mParams.Insert(10003, 1);
        mParams.Insert(10002, 3);
    }
    void Render() override;
    int16_t GetParamPagesID() override { return 3046; }

    ParticleParams ReadParams();
};

// Test seam: the particle engine the two renders call (null restores RenderParticles). Answers the
// one it replaces.
typedef void (*ParticleRenderer)(Host* host, PixWorld* source, PixWorld* destination, const ParticleParams* params,
                                 bool hasPool, int32_t mode);
ParticleRenderer SetParticleRendererForTest(ParticleRenderer renderer);
