// The resample step of a sphere pass: draws the destination rows from the support's mesh, in best
// quality with the mesh resampler and an antialiased disc edge, in draft quality by the nearest
// source pixel; then lights each row and, when the support composites, blends it over the
// destination. On the host's worker pool, when there is one, its threads take pieces of rows as they come.
#pragma once
#include "imaging/FilterProcess.h"

#include <cstdint>
#include <memory>

class CoordinateMap;
class SampledPixWorld;
class SphereSupport;

class SphereResampleProcess : public FilterProcess {
public:
    SphereResampleProcess(Host* host, PixWorld* destination, PixWorld* source, CoordinateMap* mesh,
                          SampledPixWorld* sampler, bool bestQuality, SphereSupport* support);

    void Process() override;

    CoordinateMap* mesh;
    SampledPixWorld* sampler;
    uint8_t bestQuality;
    SphereSupport* support;
};

class SphereResampleLineSequence : public FilterLineSequence {
public:
    ~SphereResampleLineSequence() override;

    // The job's fields and its mesh resampler; ok is 0 when anything could not be had.
    void Init(SphereResampleProcess* process);
    void Run() override;

    uint32_t* rowBuffer = nullptr;  // destination width pixels, only when the support composites
    SamplerScratch* meshScratch = nullptr;
    SphereSupport* support = nullptr;
    CoordinateMap* mesh = nullptr;
    SampledPixWorld* sourceSampler = nullptr;
    uint8_t bestQuality = 0;
};
